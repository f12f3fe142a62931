/*
 * Plain geometry on integers. CentreWindow gives the client origin that centres the window, frame
 * included. FitWindow caps the client size at the available area less the frame, and clamps the
 * origin so the frame stays inside that area.
 */
#include "app/window_fit.h"

#include <algorithm>

namespace tallowin::app {

namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

TRect FitWindow(int width, int height, int scrollBar, const TFrame& frame, const TRect& available,
                int wantedX, int wantedY) {
    // At least 1 pixel, even when the frame is bigger than the area.
    const int maxWidth = std::max(1, available.width - frame.left - frame.right);
    const int maxHeight = std::max(1, available.height - frame.top - frame.bottom);
    // A bar for one direction takes its room from the other; where that one is cut as well
    // the cut already makes the room.
    if (width > maxWidth) height += scrollBar;
    if (height > maxHeight) width += scrollBar;
    TRect client;
    client.width = std::min(width, maxWidth);
    client.height = std::min(height, maxHeight);
    client.x = Clamp(wantedX, available.x + frame.left,
                     available.x + available.width - frame.right - client.width);
    client.y = Clamp(wantedY, available.y + frame.top,
                     available.y + available.height - frame.bottom - client.height);
    return client;
}

void CentreWindow(int width, int height, const TFrame& frame, const TRect& available, int& x,
                  int& y) {
    const int outerWidth = width + frame.left + frame.right;
    const int outerHeight = height + frame.top + frame.bottom;
    // For example, an area 1920 wide at x 0 with a width of 800 and frames of 4 gives an outer
    // width of 808 and x = 556 + 4 = 560.
    x = available.x + (available.width - outerWidth) / 2 + frame.left;
    y = available.y + (available.height - outerHeight) / 2 + frame.top;
}

}  // namespace tallowin::app
