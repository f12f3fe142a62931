"""The names of the 44 quick-open keys, in key order (the unnamed ones are always empty)."""

KEY_NAMES = (
    "full_path",                    # 0
    "file_size",                    # 1
    "author",                       # 2
    "title",                        # 3
    "subject",                      # 4
    "keywords",                     # 5
    "creator",                      # 6
    "producer",                     # 7
    "version",                      # 8 the header's
    "page_count",                   # 9
    "creation_date",                # 10 as stored
    "mod_date",                     # 11 as stored
    "key_12",                       # 12
    "access",                       # 13 None, User or Owner
    "usage_rights",                 # 14 Yes or No
    "usage_rights_name",            # 15
    "key_16",
    "key_17",
    "key_18",
    "key_19",
    "encrypted",                    # 20 security fact 0
    "user_password_needed",         # 21
    "owner_password_needed",        # 22
    "printing",                     # 23
    "changing",                     # 24
    "copying",                      # 25
    "annotations",                  # 26
    "form_filling",                 # 27
    "accessibility_extraction",     # 28
    "assembly",                     # 29
    "encryption_method",            # 30 security fact 10
    "form_field_count",             # 31
    "key_32",
    "key_33",
    "key_34",
    "key_35",
    "key_36",
    "key_37",
    "key_38",
    "key_39",
    "key_40",
    "stored_password_is_user",      # 41 security fact 11
    "stored_password_is_owner",     # 42
    "key_length",                   # 43
)
