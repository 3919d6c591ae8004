// SPDX-License-Identifier: Zlib
#include "world/CollisionData.h"

CollisionData::~CollisionData() = default;
