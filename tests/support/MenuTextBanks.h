#pragma once
// The menu text banks the front end names pages by: the in-game bank (texts
// "IG0" to "IG19") and the main-menu bank (text "MainPage"), in one text list
// written with the content kit.

#include <string>
#include <vector>

#include "contentkit/ContainerWriter.h"
#include "contentkit/TextWriter.h"

namespace kootest
{
constexpr uint32_t kMenuTextList = 0x0B000001, kInGameMenuBank = 0x0B00411F, kMainMenuBank = 0x0B0041D2;

/// A container holding the list and its two banks.
inline std::string MenuTextBanksContainer()
{
    std::vector<std::string> inGame;
    for (int i = 0; i < 20; ++i) inGame.push_back("IG" + std::to_string(i));
    contentkit::ContainerWriter w;
    contentkit::AddTextList(
        w, kMenuTextList,
        {contentkit::TextBank{kInGameMenuBank, {contentkit::TextLanguage{0x00C10100, 0x00C10101, inGame}}},
         contentkit::TextBank{kMainMenuBank, {contentkit::TextLanguage{0x00C10200, 0x00C10201, {"MainPage"}}}}});
    return w.Build();
}
}  // namespace kootest
