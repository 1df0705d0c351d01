#pragma once

// The texts the user sees, exactly as the panel has always shown them (the captions of the
// load failures name the library in three different ways; users and support notes quote them).
namespace tavrin::panel::texts {

inline constexpr char kLibraryFileName[] = "TavrinComm.dll";

inline constexpr char kNoVersionInfo[] = "Unable to obtain DLL version information!";
inline constexpr char kModuleNotFound[] = "DLL Module not Found!";
inline constexpr char kModuleNotLoadedFormat[] = "DLL Module not Loaded! Error Code: %ld";
inline constexpr char kIncompatibleVersion[] = "Incompatible DLL Version!";
inline constexpr char kMissingFunctions[] = "Unable to load all DLL functions!";

inline constexpr char kCaptionTavrin[] = "Tavrin.DLL Module load failure";
inline constexpr char kCaptionTavrinComm[] = "TavrinComm.DLL Module load failure";
inline constexpr char kCaptionVelora[] = "Velora.DLL Module load failure";

inline constexpr char kWindowTitle[] = "LED Photavo Control Panel";
inline constexpr char kAboutMenuItem[] = "&About LED Photavo Control Panel...";
inline constexpr char kAboutCaption[] = "About LED Photavo Control Panel";
inline constexpr char kAboutVersion[] = "LED Photavo Control Panel Version 1.0";
inline constexpr char kAboutCopyright[] = "Copyright (C) Norvane";
inline constexpr char kSetValues[] = "Set Values";
inline constexpr char kExit[] = "Exit";
inline constexpr char kOk[] = "OK";

}  // namespace tavrin::panel::texts
