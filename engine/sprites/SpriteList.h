// SPDX-License-Identifier: Zlib
/// \file
/// The actor table: 1001 actor slots, indexed by the actor index 0 to 1000 that
/// a sprite carries. The game's actor builders fill it; the engine owns what is
/// stored in it and empties it at every level switch.
#pragma once
#include "../QelExport.h"
#include "SpriteElem.h"

/// Number of actor slots.
constexpr int ActorTableSize = 1001;

/// The actor table, filled by the levels' BuildActorsP functions.
extern QEL_API SpriteElem SpriteList[ActorTableSize];
