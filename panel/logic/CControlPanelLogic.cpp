#include "logic/CControlPanelLogic.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "loader/FileVersion.h"
#include "logic/PanelTexts.h"
#include "logic/SetPointText.h"

namespace tavrin::panel {
namespace {

constexpr std::uint32_t kFixedRecordSize = 52;
constexpr std::uint32_t kErrorModuleNotFound = 126;

// Libraries before 1.x.1 lack exports or behave differently; the first and third numbers of
// the file version must each be at least 1.
bool FileVersionAccepted(const std::byte* record)
{
    const auto version = FileVersionNumbers(record);
    return version[0] >= 1 && version[2] >= 1;
}

}  // namespace

CControlPanelLogic::CControlPanelLogic(LibraryServices& services, PanelView& view,
                                       KeyStateQuery keyDown)
    : m_services(services), m_view(view), m_keyDown(std::move(keyDown))
{}

bool CControlPanelLogic::OnInitDialog()
{
    if (!LoadCommLibrary()) {
        m_bStartFailed = true;
        return false;
    }
    // The values read while binding are not shown: the first tick asks again.
    m_wSetPoints.fill(0);
    return true;
}

bool CControlPanelLogic::Fail(const std::string& text, const char* caption)
{
    m_view.ShowMessage(text, caption);
    return false;
}

bool CControlPanelLogic::LoadCommLibrary()
{
    const std::uint32_t infoSize = m_services.VersionInfoSize(texts::kLibraryFileName);
    if (infoSize == 0) {
        return Fail(texts::kNoVersionInfo, texts::kCaptionTavrin);
    }
    std::vector<std::byte> info(infoSize);
    const std::byte* record = nullptr;
    std::uint32_t recordSize = 0;
    const bool haveRecord = m_services.ReadVersionInfo(texts::kLibraryFileName, info) &&
                            m_services.QueryVersionValue(info, "\\", &record, &recordSize);
    if (!haveRecord || record == nullptr || recordSize != kFixedRecordSize) {
        return Fail(texts::kNoVersionInfo, texts::kCaptionTavrinComm);
    }

    m_hCommLib = m_services.LoadLibrary(texts::kLibraryFileName);
    if (m_hCommLib == nullptr) {
        const std::uint32_t error = m_services.LastError();
        if (error == kErrorModuleNotFound) {
            return Fail(texts::kModuleNotFound, texts::kCaptionTavrinComm);
        }
        char message[100];
        std::snprintf(message, sizeof message, texts::kModuleNotLoadedFormat,
                      static_cast<long>(error));
        return Fail(message, texts::kCaptionVelora);
    }

    // Tested only now, so a library refused for its version stays loaded, as any loaded
    // library does.
    if (!FileVersionAccepted(record)) {
        return Fail(texts::kIncompatibleVersion, texts::kCaptionTavrin);
    }

    CommEntryPoints table;
#define TAVRIN_PANEL_LOOK_UP(name) \
    table.name = reinterpret_cast<decltype(table.name)>(m_services.FindExport(m_hCommLib, #name));
    TAVRIN_PANEL_ENTRY_POINTS(TAVRIN_PANEL_LOOK_UP)
#undef TAVRIN_PANEL_LOOK_UP
    bool allFound = true;
#define TAVRIN_PANEL_CHECK_FOUND(name) allFound = allFound && table.name != nullptr;
    TAVRIN_PANEL_ENTRY_POINTS(TAVRIN_PANEL_CHECK_FOUND)
#undef TAVRIN_PANEL_CHECK_FOUND
    if (!allFound) {
        return Fail(texts::kMissingFunctions, texts::kCaptionTavrin);
    }
    m_comm = table;
    m_bBound = true;

    m_nSelectedDevice = 0;
    m_nLastDeviceCount = 0;
    m_comm.UpdateData();
    const auto count = static_cast<std::uint16_t>(m_comm.GetNumDevicesConnected());
    // Every active meter among the first `count` slots is put into hexadecimal replies and
    // asked for its options; the last one stays selected until the first tick scans again.
    for (std::uint32_t index = 0; index < count; ++index) {
        if (m_comm.DeviceActive(static_cast<std::uint16_t>(index)) != 0) {
            SelectDevice(static_cast<std::uint16_t>(index));
        }
    }
    return true;
}

void CControlPanelLogic::SelectDevice(std::uint16_t index)
{
    m_nSelectedDevice = index;
    m_comm.SetHexMode(index);
    ReadSetPoints(index);
    m_bSetPointsShown = 0;
}

std::int32_t CControlPanelLogic::ReadSetPoints(std::uint16_t index)
{
    return m_comm.GetFiveFreqSetPoints(index, &m_wSetPoints[0], &m_wSetPoints[1], &m_wSetPoints[2],
                                       &m_wSetPoints[3], &m_wSetPoints[4]);
}

void CControlPanelLogic::OnTimer()
{
    if (!m_bBound) {
        return;  // no library: nothing to call
    }
    m_comm.UpdateData();
    const auto count = static_cast<std::uint16_t>(m_comm.GetNumDevicesConnected());
    if (count != m_nLastDeviceCount) {
        for (std::uint16_t index = 0; index <= kLastScannedIndex; ++index) {
            if (m_comm.DeviceActive(index) != 0) {
                SelectDevice(index);
                break;
            }
        }
        m_nLastDeviceCount = count;
    }
    // Until the meter's own values have arrived, every tick shows the library's copy and
    // asks the meter again; the tick that brings them shows them and stops the refresh.
    if (m_comm.DeviceActive(m_nSelectedDevice) != 0 && count != 0 && m_bSetPointsShown == 0) {
        m_bSetPointsShown = ReadSetPoints(m_nSelectedDevice);
        for (int box = 0; box < kSetPointCount; ++box) {
            m_view.SetBoxText(box, std::to_string(m_wSetPoints[static_cast<std::size_t>(box)]));
        }
    }
}

void CControlPanelLogic::OnSetValues()
{
    if (!m_bBound) {
        return;
    }
    // A meter that is gone still gets the values: the library keeps them for its slot, or
    // refuses them for an empty one, and either way nothing is lost on our side.
    for (int slot = 0; slot < kSetPointCount; ++slot) {
        const std::uint16_t value = SetPointFromText(m_view.BoxText(slot));
        if (SetPointAccepted(value)) {
            m_wSetPoints[static_cast<std::size_t>(slot)] = value;
            m_comm.SetFiveFreqSetPoints(m_nSelectedDevice, static_cast<std::uint16_t>(slot), value);
        }
    }
}

bool CControlPanelLogic::CancelAllowed() const
{
    // The close that a failed start sends comes right after its message box, whose Enter or
    // Escape may still be reported down; refusing it would leave a dialog that can do nothing.
    if (m_bStartFailed) {
        return true;
    }
    return !m_keyDown(Key::Escape) && !m_keyDown(Key::Enter);
}

}  // namespace tavrin::panel
