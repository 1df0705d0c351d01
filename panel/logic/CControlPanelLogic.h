#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "logic/CommEntryPoints.h"
#include "logic/LibraryServices.h"

namespace tavrin::panel {

// What the logic needs of the dialog: message boxes, and the five set-point boxes (box 0 to 4
// show the meter's option slots 0 to 4). Replaced in tests.
class PanelView {
public:
    virtual ~PanelView() = default;
    // A message box owned by the dialog, with an OK button only; returns when it is closed.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    virtual void SetBoxText(int box, const std::string& text) = 0;
    virtual std::u16string BoxText(int box) const = 0;
};

enum class Key { Escape, Enter };

// True while the key is down. Replaced in tests.
using KeyStateQuery = std::function<bool(Key)>;

// The control panel's behaviour, apart from its widgets: binding the library, the timer tick
// that follows the first active meter and shows its set points, "Set Values", and the rule
// that decides whether the dialog may close.
class CControlPanelLogic {
public:
    static constexpr int kSetPointCount = 5;
    static constexpr std::uint16_t kLastScannedIndex = 253;

    CControlPanelLogic(LibraryServices& services, PanelView& view, KeyStateQuery keyDown);

    // The dialog's start: binds the library and clears the set points. True when the library
    // is bound and the timer is to run; false after the failure has been shown, and the
    // dialog is then to close.
    bool OnInitDialog();

    // Checks, loads and binds the library, polls it once and picks a meter. On failure shows
    // one message box and returns false.
    bool LoadCommLibrary();

    // One tick of the 100 ms timer.
    void OnTimer();

    // "Set Values": hands each acceptable box value to the library.
    void OnSetValues();

    // The cancel rule: a close is refused while Escape or Enter is down, so neither key ever
    // closes the dialog, while the close box, Alt+F4 and "Exit" do. After a failed start every
    // close is allowed, without asking for the keys.
    bool CancelAllowed() const;

    bool Bound() const { return m_bBound; }
    std::uint16_t SelectedDevice() const { return m_nSelectedDevice; }
    std::uint16_t LastDeviceCount() const { return m_nLastDeviceCount; }
    const std::array<std::uint16_t, kSetPointCount>& SetPoints() const { return m_wSetPoints; }
    bool SetPointsShown() const { return m_bSetPointsShown != 0; }

private:
    bool Fail(const std::string& text, const char* caption);
    void SelectDevice(std::uint16_t index);
    std::int32_t ReadSetPoints(std::uint16_t index);

    LibraryServices& m_services;
    PanelView& m_view;
    KeyStateQuery m_keyDown;

    void* m_hCommLib = nullptr;            // the loaded library; never unloaded
    CommEntryPoints m_comm;                // its bound exports
    bool m_bBound = false;                 // every entry point found; only then is any called
    bool m_bStartFailed = false;           // OnInitDialog() could not bind the library
    std::uint16_t m_nSelectedDevice = 0;   // meter index the dialog works with
    std::uint16_t m_nLastDeviceCount = 0;  // meter count seen at the last scan
    std::array<std::uint16_t, kSetPointCount> m_wSetPoints{};  // the meter's options [nm]
    std::int32_t m_bSetPointsShown = 0;  // non-zero once the meter's own values were shown
};

}  // namespace tavrin::panel
