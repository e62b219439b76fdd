// SPDX-License-Identifier: MIT
// The core tests use the shared test support: temporary folders and small dictionaries.
#pragma once

#include "store/dictionaryreader.h"
#include "testsupport.h"

#include <filesystem>
#include <string>
#include <vector>
