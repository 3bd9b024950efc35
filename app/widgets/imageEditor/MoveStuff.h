#pragma once

// What a pointer drag is carrying across the editor.
enum class MoveStuff { non, text };
