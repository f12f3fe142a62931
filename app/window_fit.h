// Where the main window goes so that none of it lies outside the screen's available area:
// it keeps its natural size where that fits, and otherwise shrinks and scrolls its content.
#pragma once

namespace tallowin::app {

struct TRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What the window system adds around the client area (title bar, borders).
struct TFrame {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The client area for content of `width` by `height` on `available` (the screen less panels),
// at `wanted` (the client's top-left) or as near it as fits. Where the content is cut in one
// direction a scroll bar of `scrollBar` pixels takes room from the other.
TRect FitWindow(int width, int height, int scrollBar, const TFrame& frame, const TRect& available,
                int wantedX, int wantedY);

// The client's top-left that centres a client area of that size, frame included, on `available`.
void CentreWindow(int width, int height, const TFrame& frame, const TRect& available, int& x,
                  int& y);

}  // namespace tallowin::app
