// How a file is saved, decided once for every face: a full rewrite (the old values gone from
// the file) or an update appended to it (the bytes already there, and every signature over
// them, kept). A signed file is appended to unless the user chose to break its signatures;
// a certification (of any level: none allows a change of the document information), and a
// strip that would break signatures, are refused unless the user said so.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {
class TPDFLibrary;
class TSaveWatcher;
}

namespace tallowin::facts {

struct TSaveRequest {
    // strip (remove every information entry and the XMP packet) rather than set.
    bool strip = false;
    // --incremental: append even to an unsigned file.
    bool incremental = false;
    // --break-signatures: rewrite a signed file in full.
    bool breakSignatures = false;
    // --force: append to a certified file, and replace a file without write permission.
    bool force = false;
    // A file without write permission is kept unless forced (the command line, the module);
    // the window asks first and then replaces it.
    bool keepReadOnly = false;
    // Told while the save waits for another save of the file, and asked whether to give up
    // (engine/api/save_watcher.h); nullptr waits until the file is free or a stop signal
    // comes. Not owned.
    TSaveWatcher* watcher = nullptr;
};

// What the save must keep: the facts of the loaded document.
struct TSignedState {
    int32_t signatures = 0;
    // 1 no changes, 2 forms, 3 forms and annotations; 0 not certified.
    int32_t certification = 0;
    bool isSigned = false;
};

struct TSaveChoice {
    // Refused: nothing is written; refusal says why, for a person.
    bool refused = false;
    std::string refusal;
    bool incremental = false;
    // Said to the user beside a save that goes ahead (what stays readable, what broke).
    std::string note;
};

TSaveChoice ChooseSave(const TSignedState& state, const TSaveRequest& request);
// The choice for the engine instance's selected (loaded) document.
TSaveChoice ChooseSave(TPDFLibrary& library, const TSaveRequest& request);
// Saves the selected document as chosen: 1 saved, 0 failed (the engine's ErrorCode says why).
int32_t SaveAsChosen(TPDFLibrary& library, const TSaveChoice& choice, const std::u16string& target);

// Why a certified file takes no change of its information, naming the level and what it
// allows: "the file is certified at level 2, which allows filling in forms and signing but
// no change of the document information"; level 1 says its signer allowed no changes.
std::string CertificationLimitText(int32_t level);
// "1 signature", "2 signatures".
std::string SignatureCountText(int32_t signatures);
// What a certification level allows: "no changes allowed", "form filling and signing
// allowed", "form filling, signing and annotations allowed"; empty for 0.
std::string CertificationText(int32_t level);

}  // namespace tallowin::facts
