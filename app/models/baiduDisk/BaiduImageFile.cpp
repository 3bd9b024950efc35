/*
 * Takes both entries by value and moves them into the members.
 */
#include "models/baiduDisk/BaiduImageFile.h"

BaiduImageFile::BaiduImageFile(DriveFileEntry file, std::optional<DriveFileEntry> oriFile)
    : file(std::move(file))
    , oriFile(std::move(oriFile))
{
}
