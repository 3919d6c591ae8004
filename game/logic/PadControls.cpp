// SPDX-License-Identifier: Zlib
#include "logic/PadControls.h"

#include "logic/GameKeys.h"

namespace nolt {

// Rows are (layer, control, key), and several controls may press the same key. For example, D-pad
// left and left stick left both give key::Left while playing. The Menu layer has no left or right
// rows.
qel::PadMapping PadControls() {
    using C = qel::PadControl;
    constexpr qel::PadLayer Play = qel::PadLayer::Play, Menu = qel::PadLayer::Menu;
    return {
        {Play, C::DpadLeft, key::Left},
        {Play, C::DpadRight, key::Right},
        {Play, C::DpadUp, key::Up},
        {Play, C::DpadDown, key::Down},
        {Play, C::LeftStickLeft, key::Left},
        {Play, C::LeftStickRight, key::Right},
        {Play, C::LeftStickUp, key::Up},
        {Play, C::LeftStickDown, key::Down},
        {Play, C::South, key::Up},
        {Play, C::West, key::C},
        {Play, C::East, key::Q},
        {Play, C::Start, key::F10},
        {Play, C::Back, key::Escape},

        {Menu, C::DpadUp, key::Up},
        {Menu, C::DpadDown, key::Down},
        {Menu, C::LeftStickUp, key::Up},
        {Menu, C::LeftStickDown, key::Down},
        {Menu, C::South, key::Enter},
        {Menu, C::East, key::Escape},
        {Menu, C::Start, key::F10},
        {Menu, C::Back, key::Escape},
    };
}

void InstallPadControls() { qel::SetPadMapping(PadControls()); }

// Only level number 0 selects the Menu layer; any other number, negative ones included, selects
// Play.
void UsePadLayerOfLevel(int levelNumber) {
    qel::SetPadLayer(levelNumber == 0 ? qel::PadLayer::Menu : qel::PadLayer::Play);
}

}  // namespace nolt
