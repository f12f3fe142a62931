// Bounds the depth of recursive walks over values (change checks, writing, renumbering) so that
// a value graph that is very deep or, through misuse, cyclic cannot overflow the stack.
#pragma once

namespace tallowin {

class RecursionGuard {
  public:
    static constexpr int kMaxDepth = 1000;
    RecursionGuard() { ++Depth(); }
    ~RecursionGuard() { --Depth(); }
    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;
    bool Ok() const { return Depth() <= kMaxDepth; }

  private:
    static int& Depth() {
        thread_local int depth = 0;
        return depth;
    }
};

}  // namespace tallowin
