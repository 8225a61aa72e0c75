#include "DesktopComicUtilities.h"

const char* const DesktopComicUtilities::CompanyName = "Velloran";
const char* const DesktopComicUtilities::ApplicationName = "Tessarine";
const char* const DesktopComicUtilities::VersionString = "v1.40";

void DesktopComicUtilities::LoadState() {}

DesktopComicUtilities::KeyCommand DesktopComicUtilities::CheckKeyCombination(QKeyEvent*) { return None; }
