/*
 * Keeps string values in one INI file whose path Name() builds; until that succeeds, m_file is
 * empty and both reading and writing give up at once. A read parses the file afresh each time, so
 * nothing is cached between calls. A write makes the directory, takes the lock, reads, changes and
 * replaces, in that order.
 */
#include "store/IniSettingsStore.h"

#include "store/ConfigHome.h"
#include "store/FileLock.h"
#include "store/FileReplace.h"
#include "store/IniDocument.h"

namespace tavrin {

namespace {
bool IsPlainFileName(std::string_view name)
{
    // The length 2 is given because the literal would otherwise end at its NUL byte, leaving only
    // the slash to be searched for.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}
}  // namespace

void IniSettingsStore::Name(std::string_view company, std::string_view application)
{
    // Clearing first means that a refused name also drops the file of an earlier successful call.
    m_directory.clear();
    m_file.clear();
    const auto configHome = UserConfigHome();
    if (!configHome || !IsPlainFileName(company) || !IsPlainFileName(application)) {
        return;
    }
    m_directory = *configHome + "/" + std::string(company);
    m_file = m_directory + "/" + std::string(application) + ".ini";
}

std::optional<std::string> IniSettingsStore::ReadString(std::string_view section,
                                                        std::string_view name)
{
    if (m_file.empty()) {
        return std::nullopt;
    }
    const FileContents contents = ReadWholeFile(m_file);
    if (contents.state != FileState::Read) {
        return std::nullopt;
    }
    return IniDocument(contents.text).Value(section, name);
}

bool IniSettingsStore::WriteString(std::string_view section, std::string_view name,
                                   std::string_view value)
{
    if (m_file.empty() || !MakeDirectories(m_directory)) {
        return false;
    }
    // The lock file lies in the settings directory, so that directory must exist by now. The lock
    // is held until return, which covers the read as well as the rename; otherwise another
    // writer's change in between would be lost.
    const FileLock lock(m_file + ".lock");
    if (!lock.Held()) {
        return false;
    }
    const FileContents contents = ReadWholeFile(m_file);
    // A file that exists but cannot be read is left alone: rewriting it from nothing would
    // throw away every name in it.
    if (contents.state == FileState::Failed) {
        return false;
    }
    IniDocument document(contents.text);
    document.SetValue(section, name, value);
    return ReplaceFileAtomically(m_file, document.Text());
}

}  // namespace tavrin
