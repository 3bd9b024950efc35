#pragma once

// The editor's tools, in the order of its tool buttons after "none".
enum class OperateType { non, brush, text, rotated };
