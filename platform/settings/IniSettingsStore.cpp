/*
 * Keeps settings in an INI file per company and application under the user's configuration
 * directory. Name has to succeed first, since an empty path makes reads return nothing and writes
 * return false. Reads parse the file afresh, while a write reloads it under a lock, changes one
 * value and replaces the whole text.
 */
#include "settings/IniSettingsStore.h"

#include "settings/ConfigHome.h"
#include "settings/FileLock.h"
#include "settings/FileReplace.h"
#include "settings/IniDocument.h"

namespace tavrin {

namespace {
bool IsPlainFileName(std::string_view name)
{
    // The explicit length of 2 keeps the NUL in the search set; a plain literal would end before
    // it.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}
}  // namespace

void IniSettingsStore::Name(std::string_view company, std::string_view application)
{
    // Cleared before the checks, so a rejected name cannot leave the store on the previous file.
    directory_.clear();
    file_.clear();
    const auto configHome = UserConfigHome();
    if (!configHome || !IsPlainFileName(company) || !IsPlainFileName(application)) {
        return;
    }
    directory_ = *configHome + "/" + std::string(company);
    file_ = directory_ + "/" + std::string(application) + ".ini";
}

std::optional<std::string> IniSettingsStore::ReadString(std::string_view section,
                                                        std::string_view name)
{
    if (file_.empty()) {
        return std::nullopt;
    }
    const FileContents contents = ReadWholeFile(file_);
    if (contents.state != FileState::Read) {
        return std::nullopt;
    }
    return IniDocument(contents.text).Value(section, name);
}

bool IniSettingsStore::WriteString(std::string_view section, std::string_view name,
                                   std::string_view value)
{
    if (file_.empty() || !MakeDirectories(directory_)) {
        return false;
    }
    // Taken before the read and held until return, so writers using this lock cannot overwrite
    // each other's changes.
    const FileLock lock(file_ + ".lock");
    if (!lock.Held()) {
        return false;
    }
    const FileContents contents = ReadWholeFile(file_);
    // A file that exists but cannot be read is left alone: rewriting it from nothing would
    // throw away every name in it.
    if (contents.state == FileState::Failed) {
        return false;
    }
    IniDocument document(contents.text);
    document.SetValue(section, name, value);
    return ReplaceFileAtomically(file_, document.Text());
}

}  // namespace tavrin
