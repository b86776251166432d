// The numbers of the sorted name lists (ZKT07-n.SRT, ZKT07Sn.IDX). Lists 1-10
// hold the records of the record type of the same number; list 11 is the
// player list the player editor looks names up in; lists 12-16 are the label
// lists of the built-in code tables.
#pragma once
#include "updfile/framing.h"

namespace sorter::list {

constexpr int Races = updfile::type::Races, Classes = updfile::type::Classes, Rooms = updfile::type::Rooms,
              Shops = updfile::type::Shops, Items = updfile::type::Items, Spells = updfile::type::Spells,
              Monsters = updfile::type::Monsters, Messages = updfile::type::Messages, Texts = updfile::type::Texts,
              Actions = updfile::type::Actions;
constexpr int Players = updfile::kPlayerKind;
constexpr int Abilities = 12, Areas = 13, ItemTypes = 14, Coins = 15, WornSlots = 16;

constexpr int kFirst = 1;
constexpr int kLast = 16;

}  // namespace sorter::list
