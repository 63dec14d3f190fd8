// Zip files made in memory, for stage packs the tool builds.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "stage/stage_pack.h"

// The bytes of a zip holding `files` in order, each deflated. False with the reason when libzip
// cannot make it.
bool ZipFilesToBytes(const std::vector<PackFile>& files, std::string* zip, std::string* why);
