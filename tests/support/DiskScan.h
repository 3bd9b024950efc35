#pragma once

#include <QByteArray>
#include <QStringList>

// Every file under HOME and the XDG folders (what a desktop program writes
// to) whose bytes contain `needle`.
QStringList filesHolding(const QByteArray& needle);
