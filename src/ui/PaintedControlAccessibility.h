#pragma once

namespace quarnel {

// What assistive technology learns about the three painted controls: the banner text and the
// message area are static texts (name: the title or the message; description: the subtitle), the
// progress bar is a progress bar with a value from 0 to 100. Each control calls this when it is
// constructed; installing more than once has no further effect. UI thread only.
void InstallPaintedControlAccessibility();

}  // namespace quarnel
