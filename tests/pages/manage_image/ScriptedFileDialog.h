#pragma once

#include "ScriptedPlugin.h"

// The file-dialogs plug-in of the running test host replaced by a scripted
// one, for the whole executable; tests set its answers and clear its calls.
ScriptedPlugin& scriptedFileDialog();
