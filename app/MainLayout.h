#pragma once
// Fixed sizes of the main window and the mapping between its outer height,
// as the terminal rule and the settings file count it, and the client area
// below the menu bar.
//
// The outer heights (hidden at 240, shown at 480, shown when above 250)
// measure a Windows frame: 46 rows of borders, caption and menu bar around
// a 434-row client area at the maximum. Our frame belongs to the window
// manager and the menu bar's height to the style, so the outer height is
// kept as a property of the window and the client area is derived from it:
// outer - 46, but never less than the radio panel plus the lamp row. At the
// minimum the Windows frame would have let the lamp row cover the bottom of
// the picture and its "[ Show Terminal ]" label; here both stay whole.

namespace MainLayout {
constexpr int ClientWidth = 602;
constexpr int RadioHeight = 186; // PanelRadio and the front-panel picture
constexpr int BottomHeight = 41; // PanelBottom, the lamp row
constexpr int MarginWidth = 15;  // PanelLeft and PanelRight
constexpr int FrameRows = 46;    // borders, caption and menu bar of the Windows frame
constexpr int MinClientHeight = RadioHeight + BottomHeight;
constexpr int StatusLeft = 150;       // the status line, right of the eighth lamp
constexpr int StatusIntervalMs = 250; // how often the shown status line is brought up to date

// Client height below the menu bar for an outer height.
constexpr int ClientHeightFor(int outerHeight)
{
    return outerHeight - FrameRows > MinClientHeight ? outerHeight - FrameRows : MinClientHeight;
}
} // namespace MainLayout
