/*
 * Holds the text and numbers of a small sample world, from rooms and monsters to players and long
 * texts. Each function hands out one constant table, and the tables are tied together only by the
 * plain record numbers they store: a room names its shop, a shop its items, an item its spell. No
 * code here checks those links, so a renumbered or deleted record has to be followed through the
 * other tables by hand. The named constants at the top supply the codes for abilities, item types,
 * worn slots, coins and areas.
 */
#include "world/sample_content.h"

namespace world::sample {

// Ability codes used below (the sort utility's ability names).
namespace ability {
// These are the values stored under FLAG 1 and FLAG 2, and the FLAG EFFECT with the same digit
// goes with each. Race 5, for example, pairs Strength with 3 and Intellect with -2, so an effect
// can be negative. The codes end up as data in the records, which is why the gaps between them
// cannot be closed by renumbering.
constexpr int AlterDefense = 2, ColdDefense = 3, AlterDamage = 4, ShadowStealth = 9, ProtectiveShield = 10,
              UserLight = 13, Hunger = 15, Thirst = 16, Heal = 18, Poison = 19, KillDead = 23, DetectMagic = 26,
              Stealth = 27, Bash = 31, MagicResistance = 36, Picklocks = 37, Tracking = 38, Thievery = 39,
              OneTimeCast = 43, Intellect = 44, Strength = 46, EvilInCombat = 52, SeeHidden = 57,
              CriticalHit = 58, Flee = 60, ResistStone = 65, Quickness = 67, Mana = 69, Animal = 78, Cursed = 82,
              NonLiving = 109, BackstabAttack = 116, ManaRegeneration = 145;
}
// Item types, worn slots and coins (the sort utility's label tables).
namespace item_type {
// Values for an item's TYPE. Armour is 0, so a zero here is a real type and cannot be read as "not
// given", unlike a reference field, where the world check takes 0 to name nothing. items() uses
// these names unqualified next to the ability names, so a name added to both namespaces would be
// ambiguous there.
constexpr int Armour = 0, Weapon = 1, Sign = 3, Food = 4, Beverage = 5, Light = 6, Key = 7, Scroll = 9, Other = 10;
}
namespace worn {
// Values for WORN ON. items() has no using directive for this namespace and writes worn::Head and
// the like in full. The seven weapons all take MainHand, while items that are not worn, such as
// the bread or the key, leave the field out.
constexpr int MainHand = 1, Head = 2, Finger = 4, Feet = 5, Back = 7, Neck = 8, Body = 11, Offhand = 12;
}
// Values for CURRENCY, which has to be read together with PRICE: items 14 and 18 both have PRICE
// 3, but the first is in gold and the second in silver. Items 14, 19 and 22 use gold. Items 16 and
// 17 have neither a price nor a currency.
constexpr int kSilver = 1, kGold = 2;
// Areas of the world (area label codes).
constexpr int kVillage = 5, kFen = 6, kWood = 7, kBarrows = 8;

// Lines of text that other records point to by number. Messages 5 to 9 greet in shops 1 to 5, 12
// to 15 go with spells 2 to 5, and 26 to 30 with classes 1 to 5, while 16 to 20 serve items and 21
// to 25 monsters. Some are shared: 10 is the failure message of all eight spells and 24 the attack
// message of five monsters, so new wording has to suit each user.
const Records& messages() {
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Hollowmere Welcome"}, {"COLOUR", 11}, {"SHOWN TO", 1},
       {"LINE 1", "You stand in Hollowmere, where the chapel bell never rings twice."}},
      {{"NUMBER", 2}, {"NAME", "Fog on the Fen"}, {"COLOUR", 7}, {"SHOWN TO", 3},
       {"LINE 1", "A cold fog rolls in off the fen."}, {"TO ROOM", "The fog thickens around you all."},
       {"NEXT MSG #", 32}},
      {{"NUMBER", 3}, {"NAME", "Wolf Howl"}, {"COLOUR", 7}, {"SHOWN TO", 3},
       {"LINE 1", "Somewhere in the Blackthorn a wolf howls, and another answers."}},
      {{"NUMBER", 4}, {"NAME", "Chapel Bell"}, {"COLOUR", 15}, {"SHOWN TO", 3},
       {"LINE 1", "The cracked bell of the chapel tolls once."}},
      {{"NUMBER", 5}, {"NAME", "Lantern Greeting"}, {"COLOUR", 14}, {"SHOWN TO", 1},
       {"LINE 1", "Mags the innkeeper looks up from her barrel."}, {"LINE 2", "\"Coin first, then ale.\""}},
      {{"NUMBER", 6}, {"NAME", "Forge Greeting"}, {"COLOUR", 14}, {"SHOWN TO", 1},
       {"LINE 1", "Odo Black wipes the soot from his brow and nods at the rack of blades."}},
      {{"NUMBER", 7}, {"NAME", "Remedy Greeting"}, {"COLOUR", 10}, {"SHOWN TO", 1},
       {"LINE 1", "Mother Nettle squints at you over a steaming pot."},
       {"LINE 2", "\"Sick, cursed or just nosy?\""}},
      {{"NUMBER", 8}, {"NAME", "Alms Greeting"}, {"COLOUR", 15}, {"SHOWN TO", 1},
       {"LINE 1", "A hooded sister rattles the alms box and says nothing."}},
      {{"NUMBER", 9}, {"NAME", "Fence Greeting"}, {"COLOUR", 8}, {"SHOWN TO", 1},
       {"LINE 1", "A voice from behind the casks: \"Buying or selling, friend?\""}},
      {{"NUMBER", 10}, {"NAME", "Spell Fizzles"}, {"COLOUR", 12}, {"SHOWN TO", 1},
       {"LINE 1", "Your words twist in your mouth and the spell fizzles out."}},
      {{"NUMBER", 11}, {"NAME", "Spell Resisted"}, {"COLOUR", 12}, {"SHOWN TO", 3},
       {"LINE 1", "Your foe shrugs the spell off like rain."}, {"TO ROOM", "A spell breaks like a wave on stone."}},
      {{"NUMBER", 12}, {"NAME", "Ember Dart Cast"}, {"COLOUR", 12}, {"SHOWN TO", 3},
       {"LINE 1", "Sparks leap from your fingers."}, {"TO ROOM", "Sparks leap across the room."}},
      {{"NUMBER", 13}, {"NAME", "Mend Flesh Cast"}, {"COLOUR", 10}, {"SHOWN TO", 1},
       {"LINE 1", "Warmth spreads through you and your wounds knit closed."}},
      {{"NUMBER", 14}, {"NAME", "Ward of Ash Cast"}, {"COLOUR", 7}, {"SHOWN TO", 3},
       {"LINE 1", "Grey ash swirls about you and hardens into a shell."}},
      {{"NUMBER", 15}, {"NAME", "Grave Whisper Cast"}, {"COLOUR", 5}, {"SHOWN TO", 1},
       {"LINE 1", "The dead murmur at the edge of hearing."}, {"LINE 2", "One of them knows your name."}},
      {{"NUMBER", 16}, {"NAME", "Item Breaks"}, {"COLOUR", 12}, {"SHOWN TO", 1},
       {"LINE 1", "With a dull crack it breaks in your hands."}},
      {{"NUMBER", 17}, {"NAME", "Bread Eaten"}, {"COLOUR", 6}, {"SHOWN TO", 1},
       {"LINE 1", "The black bread is bitter, but it fills you."}},
      {{"NUMBER", 18}, {"NAME", "Ale Drunk"}, {"COLOUR", 6}, {"SHOWN TO", 1},
       {"LINE 1", "The sour ale burns all the way down."}},
      {{"NUMBER", 19}, {"NAME", "Cloak Worn"}, {"COLOUR", 7}, {"SHOWN TO", 1},
       {"LINE 1", "The wolf-pelt cloak settles heavy on your shoulders."}, {"LINE 2", "It still smells of wolf."}},
      {{"NUMBER", 20}, {"NAME", "Lantern Lit"}, {"COLOUR", 14}, {"SHOWN TO", 3},
       {"LINE 1", "The tallow lantern sputters into a yellow light."}},
      {{"NUMBER", 21}, {"NAME", "Wolf Death"}, {"COLOUR", 4}, {"SHOWN TO", 3},
       {"LINE 1", "The wolf gives a last whimper and lies still."}},
      {{"NUMBER", 22}, {"NAME", "Wight Death"}, {"COLOUR", 8}, {"SHOWN TO", 3},
       {"LINE 1", "The wight crumbles into grave dust and a cold wind."}},
      {{"NUMBER", 23}, {"NAME", "Hag Death"}, {"COLOUR", 2}, {"SHOWN TO", 3},
       {"LINE 1", "The hag shrieks and sinks into the bog, cursing you to the last."}},
      {{"NUMBER", 24}, {"NAME", "Beast Bites"}, {"COLOUR", 4}, {"SHOWN TO", 1},
       {"LINE 1", "Teeth tear at you!"}},
      {{"NUMBER", 25}, {"NAME", "Bandit Threat"}, {"COLOUR", 12}, {"SHOWN TO", 1},
       {"LINE 1", "\"Your purse or your throat,\" the bandit grins."}},
      {{"NUMBER", 26}, {"NAME", "Warden Training"}, {"COLOUR", 10}, {"SHOWN TO", 1},
       {"LINE 1", "The old warden shows you how to read a trail in wet leaves."}},
      {{"NUMBER", 27}, {"NAME", "Witch Training"}, {"COLOUR", 10}, {"SHOWN TO", 1},
       {"LINE 1", "You learn which roots heal and which kill, and how little lies between."}},
      {{"NUMBER", 28}, {"NAME", "Cutpurse Training"}, {"COLOUR", 8}, {"SHOWN TO", 1},
       {"LINE 1", "Quick fingers, quiet feet, and never the same tavern twice."}},
      {{"NUMBER", 29}, {"NAME", "Cleric Training"}, {"COLOUR", 15}, {"SHOWN TO", 1},
       {"LINE 1", "You learn the rites that keep the dead in the ground."}},
      {{"NUMBER", 30}, {"NAME", "Sellsword Training"}, {"COLOUR", 7}, {"SHOWN TO", 1},
       {"LINE 1", "Steel, sweat and bruises. Mostly bruises."}},
      {{"NUMBER", 31}, {"NAME", "Barrow Chill"}, {"COLOUR", 9}, {"SHOWN TO", 3},
       {"LINE 1", "A chill breath rises from the barrow, though there is no wind."}},
      {{"NUMBER", 32}, {"NAME", "Fen Whispers"}, {"COLOUR", 2}, {"SHOWN TO", 1},
       {"LINE 1", "Voices whisper from the reeds."}, {"LINE 2", "They know your name."}},
  };
  // Message 2 alone has a NEXT MSG #, leading to 32, which has none, so the chain ends after two.
  // Message 32 is also named directly by room 11, race 2 and monster 4, so moving it touches four
  // places. The reference returned stays valid until the program exits, and callers may keep it.
  return r;
}

// A race leads to an item through START ITEM #, a room through START ROOM and a message through
// HOME TOWN MSG #. Race 2 begins with item 22 in room 13 and has message 32. Item 22 points back
// with RACE ONLY 2, so renumbering this race means changing that item and player 3 as well.
const Records& races() {
  using namespace ability;
  // Race 1 has no bonus and no flag, the other four have at least one flag, and race 5 has two. A
  // flag and its effect are matched by their digit alone: swapping FLAG 1 and FLAG 2 in race 5
  // without their effects would give Strength -2 and Intellect 3.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Human"}, {"DESCRIPTION", "Folk of the vale, stubborn as old oak."},
       {"BASE HIT POINTS", 12}, {"EXPERIENCE COST", 100}, {"START ITEM #", 10}, {"START ROOM", 1},
       {"HOME TOWN MSG #", 1}, {"POPULATION", 3}},
      {{"NUMBER", 2}, {"NAME", "Duskelf"}, {"DESCRIPTION", "Pale wanderers who see by starlight."},
       {"INTELLECT BONUS", 2}, {"AGILITY BONUS", 2}, {"HEALTH BONUS", 0}, {"BASE HIT POINTS", 9},
       {"EXPERIENCE COST", 120}, {"START ITEM #", 22}, {"SIGHT IN DARK", 3}, {"FLAG 1", SeeHidden},
       {"FLAG EFFECT 1", 1}, {"START ROOM", 13}, {"HOME TOWN MSG #", 32}, {"POPULATION", 1}},
      {{"NUMBER", 3}, {"NAME", "Barrow Dwarf"}, {"DESCRIPTION", "Diggers of the hills, wary of ghosts."},
       {"STRENGTH BONUS", 1}, {"HEALTH BONUS", 2}, {"BASE HIT POINTS", 14}, {"EXPERIENCE COST", 110},
       {"START ITEM #", 15}, {"SIGHT IN DARK", 2}, {"FLAG 1", ResistStone}, {"FLAG EFFECT 1", 20},
       {"START ROOM", 16}, {"HOME TOWN MSG #", 31}, {"POPULATION", 1}},
      {{"NUMBER", 4}, {"NAME", "Hearthkin"}, {"DESCRIPTION", "Small, quick and fond of warm kitchens."},
       {"AGILITY BONUS", 3}, {"CHARM BONUS", 1}, {"BASE HIT POINTS", 8}, {"EXPERIENCE COST", 90},
       {"START ITEM #", 11}, {"FLAG 1", Stealth}, {"FLAG EFFECT 1", 10}, {"START ROOM", 2},
       {"HOME TOWN MSG #", 5}, {"POPULATION", 1}},
      {{"NUMBER", 5}, {"NAME", "Ogrekin"}, {"DESCRIPTION", "Half-wild giants from the fen margins."},
       {"STRENGTH BONUS", 4}, {"HEALTH BONUS", 3}, {"BASE HIT POINTS", 18}, {"EXPERIENCE COST", 130},
       {"START ITEM #", 3}, {"FLAG 1", Strength}, {"FLAG EFFECT 1", 3}, {"FLAG 2", Intellect},
       {"FLAG EFFECT 2", -2}, {"START ROOM", 10}, {"HOME TOWN MSG #", 2}, {"POPULATION", 1}},
  };
  // All five races are in use by the sample players: players 1 and 4 are of race 1, and players 3,
  // 6, 5 and 2 of races 2, 3, 4 and 5. Taking a race out would leave a player naming nothing,
  // which the world check reports wherever the layout marks the field as a reference.
  return r;
}

// A class leads to items, spells, shops and messages. For the two classes with magic the link runs
// both ways: class 2 lists spells 3 and 7, class 4 lists 5 and 8, and those spells carry the
// matching CLASS ONLY. A new class number therefore has to be entered on both sides, and in the
// CLASS of its players.
const Records& classes() {
  using namespace ability;
  // Fields that do not apply are left out: classes 1, 3 and 5 have no MAGIC SKILL and no spells,
  // and class 1 has no GUILD SHOP #. Where a class sets a minimum, its sample player meets it.
  // Class 5 asks for STRENGTH 12 and player 2 has 18; class 4 asks for INTELLECT 9 and player 4
  // has 11.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Warden"}, {"DESCRIPTION", "Keepers of the roads and the wood."},
       {"WEAPON SKILL", 3}, {"ARMOUR SKILL", 3}, {"STEALTH SKILL", 2}, {"HIT DIE", 10}, {"ENERGY PER ROUND", 3},
       {"EXPERIENCE BASE", 1500}, {"MIN STRENGTH", 10}, {"TRAINING MSG #", 26}, {"FLAG 1", Tracking},
       {"FLAG EFFECT 1", 10}, {"NOVICE TITLE", "Trailfinder"}, {"MASTER TITLE", "Warden-Captain"},
       {"START ITEM #", 2}, {"MEMBERS", 1}},
      {{"NUMBER", 2}, {"NAME", "Hedge Witch"}, {"DESCRIPTION", "Root, rot and remedy."},
       {"WEAPON SKILL", 1}, {"MAGIC SKILL", 3}, {"HIT DIE", 6}, {"ENERGY PER ROUND", 2},
       {"EXPERIENCE BASE", 1800}, {"MIN INTELLECT", 12}, {"FIRST SPELL #", 3}, {"SECOND SPELL #", 7},
       {"GUILD SHOP #", 3}, {"TRAINING MSG #", 27}, {"FLAG 1", Mana}, {"FLAG EFFECT 1", 10},
       {"NOVICE TITLE", "Herb-gatherer"}, {"MASTER TITLE", "Crone of the Fen"}, {"START ITEM #", 20},
       {"MEMBERS", 1}},
      {{"NUMBER", 3}, {"NAME", "Cutpurse"}, {"DESCRIPTION", "What is yours is theirs, given time."},
       {"WEAPON SKILL", 2}, {"ARMOUR SKILL", 1}, {"STEALTH SKILL", 3}, {"HIT DIE", 7}, {"ENERGY PER ROUND", 4},
       {"EXPERIENCE BASE", 1200}, {"GUILD SHOP #", 5}, {"TRAINING MSG #", 28}, {"FLAG 1", Picklocks},
       {"FLAG EFFECT 1", 15}, {"FLAG 2", Thievery}, {"FLAG EFFECT 2", 10}, {"NOVICE TITLE", "Pickpocket"},
       {"MASTER TITLE", "Vale Shadow"}, {"START ITEM #", 4}, {"MEMBERS", 2}},
      {{"NUMBER", 4}, {"NAME", "Gravecleric"}, {"DESCRIPTION", "They keep the dead where they belong."},
       {"WEAPON SKILL", 2}, {"ARMOUR SKILL", 2}, {"MAGIC SKILL", 2}, {"HIT DIE", 8}, {"ENERGY PER ROUND", 3},
       {"EXPERIENCE BASE", 1600}, {"MIN INTELLECT", 9}, {"FIRST SPELL #", 5}, {"SECOND SPELL #", 8},
       {"GUILD SHOP #", 4}, {"TRAINING MSG #", 29}, {"FLAG 1", KillDead}, {"FLAG EFFECT 1", 5},
       {"NOVICE TITLE", "Acolyte of Ash"}, {"MASTER TITLE", "Barrow-Keeper"}, {"START ITEM #", 15},
       {"MEMBERS", 1}},
      {{"NUMBER", 5}, {"NAME", "Sellsword"}, {"DESCRIPTION", "Steel for hire, loyalty extra."},
       {"WEAPON SKILL", 3}, {"ARMOUR SKILL", 3}, {"HIT DIE", 12}, {"ENERGY PER ROUND", 3},
       {"EXPERIENCE BASE", 1400}, {"MIN STRENGTH", 12}, {"GUILD SHOP #", 2}, {"TRAINING MSG #", 30},
       {"FLAG 1", Bash}, {"FLAG EFFECT 1", 10}, {"NOVICE TITLE", "Hired Blade"},
       {"MASTER TITLE", "Captain of Blades"}, {"START ITEM #", 21}, {"MEMBERS", 1}},
  };
  // MEMBERS is typed in and not counted from players(). It is 2 for class 3, which has players 3
  // and 5, and 1 for each other class, so a new player means raising it here. NOVICE TITLE is
  // likewise repeated as the TITLE of the players, and the two copies have to be changed together.
  return r;
}

// The map is made of exits: a direction field holds the number of the room it leads to. Each exit
// has its opposite, so room 1 has NORTH 2 and room 2 has SOUTH 1, and room 8 has UP 20 and room 20
// DOWN 8. A new exit needs both halves entered. The 20 rooms are joined by 19 such pairs without a
// loop, so removing one pair cuts the map in two.
const Records& rooms() {
  // LAIR MOB 1 and 2 name monsters, while LAIR LIMIT is one number for the room: room 5 lists
  // monsters 2 and 7 with a limit of 3. A monster can appear in several lairs, as 1 does in rooms
  // 14 and 15. The flags are written with ability:: in front because this function has no using
  // directive.
  static const Records r = {
      {{"NUMBER", 1}, {"AREA", kVillage}, {"TITLE", "Hollowmere Square"}, {"LIGHT", 6},
       {"DESCRIPTION 1", "Crooked houses lean over a square of trodden mud. A notice board stands"},
       {"DESCRIPTION 2", "by the dry fountain, plastered with warnings nobody reads."},
       {"NORTH", 2}, {"EAST", 3}, {"WEST", 4}, {"SOUTH", 6}, {"ENTRY MSG #", 1}, {"PERMANENT ITEM 1", 16},
       {"VISITS", 412}},
      {{"NUMBER", 2}, {"AREA", kVillage}, {"TITLE", "The Crooked Lantern"}, {"LIGHT", 5},
       {"DESCRIPTION 1", "A low taproom thick with pipe smoke. A trapdoor behind the bar leads down."},
       {"SOUTH", 1}, {"DOWN", 19}, {"SHOP #", 1}, {"VISITS", 388}},
      {{"NUMBER", 3}, {"AREA", kVillage}, {"TITLE", "Odo's Forge"}, {"LIGHT", 7},
       {"DESCRIPTION 1", "Heat rolls from the forge. Blades and axes hang from hooks in the rafters."},
       {"WEST", 1}, {"SHOP #", 2}, {"VISITS", 97}},
      {{"NUMBER", 4}, {"AREA", kVillage}, {"TITLE", "Chapel of Ash"}, {"LIGHT", 3},
       {"DESCRIPTION 1", "Grey ash lies on every pew. Above the altar hangs a cracked bronze bell."},
       {"EAST", 1}, {"NORTH", 5}, {"SHOP #", 4}, {"ENTRY MSG #", 4}, {"VISITS", 61}},
      {{"NUMBER", 5}, {"AREA", kVillage}, {"TITLE", "The Churchyard"}, {"LIGHT", 2},
       {"DESCRIPTION 1", "Leaning stones and fresh mounds. Crows watch from the yew."},
       {"SOUTH", 4}, {"LAIR MOB 1", 2}, {"LAIR MOB 2", 7}, {"LAIR LIMIT", 3}, {"VISITS", 40}},
      {{"NUMBER", 6}, {"AREA", kVillage}, {"TITLE", "Well Lane"}, {"LIGHT", 5},
       {"DESCRIPTION 1", "A narrow lane runs past the old well, its rope long since rotted."},
       {"NORTH", 1}, {"EAST", 7}, {"SOUTH", 8}, {"VISITS", 155}},
      {{"NUMBER", 7}, {"AREA", kVillage}, {"TITLE", "Mother Nettle's Cottage"}, {"LIGHT", 4},
       {"DESCRIPTION 1", "Bunches of herbs hang from every beam; something bubbles in a pot."},
       {"WEST", 6}, {"SHOP #", 3}, {"VISITS", 73}},
      {{"NUMBER", 8}, {"AREA", kVillage}, {"TITLE", "The South Gate"}, {"LIGHT", 5},
       {"DESCRIPTION 1", "A gate of black timber, closed at dusk. A ladder climbs to the tower."},
       {"NORTH", 6}, {"SOUTH", 9}, {"UP", 20}, {"VISITS", 120}},
      {{"NUMBER", 9}, {"AREA", kFen}, {"TITLE", "The Mill Road"}, {"LIGHT", 4},
       {"DESCRIPTION 1", "A rutted road between dead hedges. The wood lies west, the fen east."},
       {"NORTH", 8}, {"EAST", 10}, {"WEST", 13}, {"SOUTH", 16}, {"LAIR MOB 1", 6}, {"LAIR LIMIT", 2},
       {"VISITS", 98}},
      {{"NUMBER", 10}, {"AREA", kFen}, {"TITLE", "The Fen Edge"}, {"LIGHT", 3},
       {"DESCRIPTION 1", "Firm ground gives way to reeds and black water."},
       {"WEST", 9}, {"EAST", 11}, {"ENTRY MSG #", 2}, {"VISITS", 54}},
      {{"NUMBER", 11}, {"AREA", kFen}, {"TITLE", "The Wailing Fen"}, {"LIGHT", 2},
       {"DESCRIPTION 1", "Mist hangs over the pools. Something pale floats just under the surface."},
       {"WEST", 10}, {"NORTH", 12}, {"ENTRY MSG #", 32}, {"LAIR MOB 1", 3}, {"LAIR MOB 2", 10},
       {"LAIR LIMIT", 3}, {"FLAG 1", ability::Poison}, {"FLAG EFFECT 1", 1}, {"VISITS", 31}},
      {{"NUMBER", 12}, {"AREA", kFen}, {"TITLE", "The Hag's Hut"}, {"LIGHT", 2},
       {"DESCRIPTION 1", "A hut on stilts of bone. A great iron cauldron steams in the middle."},
       {"SOUTH", 11}, {"LAIR MOB 1", 4}, {"LAIR LIMIT", 1}, {"PERMANENT ITEM 1", 17}, {"VISITS", 9}},
      {{"NUMBER", 13}, {"AREA", kWood}, {"TITLE", "The Blackthorn Eaves"}, {"LIGHT", 3},
       {"DESCRIPTION 1", "The first thorn trees close over the path like clawed hands."},
       {"EAST", 9}, {"WEST", 14}, {"LAIR MOB 1", 2}, {"LAIR LIMIT", 2}, {"VISITS", 44}},
      {{"NUMBER", 14}, {"AREA", kWood}, {"TITLE", "Deep in the Blackthorn"}, {"LIGHT", 1},
       {"DESCRIPTION 1", "No sky, only thorns. Tufts of grey fur cling to the branches."},
       {"EAST", 13}, {"NORTH", 15}, {"ENTRY MSG #", 3}, {"LAIR MOB 1", 1}, {"LAIR LIMIT", 4}, {"VISITS", 26}},
      {{"NUMBER", 15}, {"AREA", kWood}, {"TITLE", "The Wolf Den"}, {"LIGHT", 0},
       {"DESCRIPTION 1", "A hollow under a fallen oak, floored with gnawed bones."},
       {"SOUTH", 14}, {"LAIR MOB 1", 9}, {"LAIR MOB 2", 1}, {"LAIR LIMIT", 3}, {"VISITS", 7}},
      {{"NUMBER", 16}, {"AREA", kBarrows}, {"TITLE", "The Barrow Hills"}, {"LIGHT", 4},
       {"DESCRIPTION 1", "Long green mounds roll away to the south, each one a grave of kings."},
       {"NORTH", 9}, {"SOUTH", 17}, {"LAIR MOB 1", 7}, {"LAIR LIMIT", 2}, {"VISITS", 22}},
      {{"NUMBER", 17}, {"AREA", kBarrows}, {"TITLE", "The Barrow Mouth"}, {"LIGHT", 2},
       {"DESCRIPTION 1", "Stone jambs carved with warding runes frame a stair into the dark."},
       {"NORTH", 16}, {"DOWN", 18}, {"ENTRY MSG #", 31}, {"VISITS", 15}},
      {{"NUMBER", 18}, {"AREA", kBarrows}, {"TITLE", "The Barrow Crypt"}, {"LIGHT", 0},
       {"DESCRIPTION 1", "A vault of cold stone. On a bier lies a crowned shape that breathes."},
       {"UP", 17}, {"LAIR MOB 1", 5}, {"LAIR LIMIT", 1}, {"FLAG 1", ability::KillDead}, {"FLAG EFFECT 1", 1},
       {"VISITS", 3}},
      {{"NUMBER", 19}, {"AREA", kVillage}, {"TITLE", "The Cellar Beneath the Lantern"}, {"LIGHT", 1},
       {"DESCRIPTION 1", "Casks, rats and a table where goods change hands without questions."},
       {"UP", 2}, {"SHOP #", 5}, {"LAIR MOB 1", 8}, {"LAIR LIMIT", 5}, {"VISITS", 18}},
      {{"NUMBER", 20}, {"AREA", kVillage}, {"TITLE", "The Watchtower"}, {"LIGHT", 6},
       {"DESCRIPTION 1", "From up here the fen, the wood and the barrows lie spread out in the mist."},
       {"DOWN", 8}, {"PERMANENT ITEM 1", 9}, {"VISITS", 36}},
  };
  // AREA does not follow the room numbers: 1 to 8 are village, 9 to 12 fen, 13 to 15 wood and 16
  // to 18 barrows, but 19 and 20 are village again. Each of the five shops sits in exactly one
  // room. The sample world test asks for at least 20 rooms, the number listed here, so a room
  // taken out needs another in its place.
  return r;
}

// Stock is kept in numbered pairs: STOCK 1 is the amount of the item in ITEM # 1, so shop 1 has 20
// of item 10. The pairs are filled from 1 without gaps, six in shop 2 and two in shop 4. An item
// may be in two shops with separate amounts, as item 13 is in shop 3 with 2 and in shop 4 with 3.
const Records& shops() {
  // OPEN HOUR can be greater than CLOSE HOUR. Shop 5 has 20 and 4, a span across midnight, so a
  // plain test of open <= hour < close would never find it open: at 22 the first half holds, but
  // 22 < 4 does not. Shop 4 goes from 0 to 24. Signs and keepers are optional: shop 4 has no
  // KEEPER TEXT and shop 5 no SIGN TEXT.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "The Crooked Lantern"}, {"SHOP KIND", 1}, {"MARKUP", 10}, {"GREETING MSG #", 5},
       {"OPEN HOUR", 6}, {"CLOSE HOUR", 23}, {"BUY RATE", 50}, {"SELL RATE", 100}, {"GOLD ON HAND", 800},
       {"ITEM # 1", 10}, {"STOCK 1", 20}, {"ITEM # 2", 11}, {"STOCK 2", 30}, {"ITEM # 3", 9}, {"STOCK 3", 4},
       {"SIGN TEXT", "A lantern hangs crooked over the door. Warm inside, mostly."},
       {"KEEPER TEXT", "Mags keeps a cudgel under the bar and knows how to use it."}, {"SALES", 214}},
      {{"NUMBER", 2}, {"NAME", "Odo's Forge"}, {"SHOP KIND", 2}, {"MARKUP", 20}, {"GREETING MSG #", 6},
       {"OPEN HOUR", 7}, {"CLOSE HOUR", 19}, {"BUY RATE", 40}, {"SELL RATE", 110}, {"GOLD ON HAND", 1500},
       {"ITEM # 1", 1}, {"STOCK 1", 5}, {"ITEM # 2", 3}, {"STOCK 2", 3}, {"ITEM # 3", 6}, {"STOCK 3", 2},
       {"ITEM # 4", 21}, {"STOCK 4", 2}, {"ITEM # 5", 8}, {"STOCK 5", 6}, {"ITEM # 6", 5}, {"STOCK 6", 3},
       {"SIGN TEXT", "A black anvil painted on a board."},
       {"KEEPER TEXT", "Odo Black says little and charges much."}, {"SALES", 57}},
      {{"NUMBER", 3}, {"NAME", "Mother Nettle's Remedies"}, {"SHOP KIND", 3}, {"MARKUP", 30},
       {"GREETING MSG #", 7}, {"OPEN HOUR", 5}, {"CLOSE HOUR", 21}, {"BUY RATE", 30}, {"SELL RATE", 120},
       {"GOLD ON HAND", 300}, {"ITEM # 1", 20}, {"STOCK 1", 12}, {"ITEM # 2", 13}, {"STOCK 2", 2},
       {"ITEM # 3", 23}, {"STOCK 3", 1},
       {"SIGN TEXT", "No sign. Everyone knows where the witch lives."},
       {"KEEPER TEXT", "She sells cures and sells curses, and never says which is which."}, {"SALES", 31}},
      {{"NUMBER", 4}, {"NAME", "The Chapel Alms Box"}, {"SHOP KIND", 4}, {"MARKUP", 0}, {"GREETING MSG #", 8},
       {"OPEN HOUR", 0}, {"CLOSE HOUR", 24}, {"BUY RATE", 0}, {"SELL RATE", 100}, {"GOLD ON HAND", 90},
       {"ITEM # 1", 13}, {"STOCK 1", 3}, {"ITEM # 2", 9}, {"STOCK 2", 2},
       {"SIGN TEXT", "Give, and the dead stay down."}, {"SALES", 12}},
      {{"NUMBER", 5}, {"NAME", "The Rat's Nest"}, {"SHOP KIND", 5}, {"MARKUP", 40}, {"GREETING MSG #", 9},
       {"OPEN HOUR", 20}, {"CLOSE HOUR", 4}, {"BUY RATE", 70}, {"SELL RATE", 90}, {"GOLD ON HAND", 2200},
       {"CLASS ONLY", 3}, {"ITEM # 1", 4}, {"STOCK 1", 4}, {"ITEM # 2", 12}, {"STOCK 2", 1},
       {"ITEM # 3", 14}, {"STOCK 3", 1}, {"ITEM # 4", 24}, {"STOCK 4", 6},
       {"KEEPER TEXT", "Nobody sees the fence's face. Nobody wants to."}, {"SALES", 88}},
  };
  // Rooms point here through SHOP # and classes through GUILD SHOP #. Shop 5 and class 3 name each
  // other, by CLASS ONLY 3 here and GUILD SHOP # 5 there. Items that no shop stocks come into the
  // world another way: 7, 18 and 19 as monster drops, 16 and 17 as permanent items of rooms, and
  // 2, 15 and 22 as start items.
  return r;
}

// Item numbers are used by shops, monsters, races, classes, rooms and players, so renumbering an
// item reaches far. Items lead onward as well: CAST SPELL # takes item 13 to spell 4 and item 20
// to spell 3, and KEY FOR ROOM takes item 12 to room 18. CLASS ONLY on 15 and 20 and RACE ONLY on
// 22 must follow the numbers in classes() and races().
const Records& items() {
  using namespace ability;
  using namespace item_type;
  // Values have to fit the item layout: the record builder's tests accept a NAME of 29 characters
  // and refuse 30, and they refuse LEVEL 256 and TYPE 40000. One record can need both namespaces,
  // as item 9 takes Light from item_type and UserLight from ability. Effects may be below zero,
  // such as Hunger -20 on the bread, and MIN DAMAGE stays under MAX DAMAGE for each weapon.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Rusted Sword"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand}, {"WEIGHT", 6},
       {"PRICE", 15}, {"CURRENCY", kSilver}, {"LEVEL", 1}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 7}, {"SPEED", 3},
       {"ACCURACY", 2}, {"BREAK MESSAGE #", 16},
       {"DESCRIPTION 1", "A soldier's sword gone brown with rust. It still has an edge, just."},
       {"IN GAME COUNT", 6}},
      {{"NUMBER", 2}, {"NAME", "Yew Shortbow"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand}, {"WEIGHT", 3},
       {"PRICE", 25}, {"CURRENCY", kSilver}, {"LEVEL", 1}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 8}, {"SPEED", 4},
       {"ACCURACY", 4}, {"DESCRIPTION 1", "A short bow cut from the churchyard yew. Bad luck, some say."},
       {"IN GAME COUNT", 2}},
      {{"NUMBER", 3}, {"NAME", "Woodcutter's Axe"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand}, {"WEIGHT", 7},
       {"PRICE", 12}, {"CURRENCY", kSilver}, {"LEVEL", 1}, {"MIN DAMAGE", 3}, {"MAX DAMAGE", 9}, {"SPEED", 2},
       {"DESCRIPTION 1", "Heavy and honest."}, {"IN GAME COUNT", 4}},
      {{"NUMBER", 4}, {"NAME", "Bone-handled Knife"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand},
       {"WEIGHT", 1}, {"PRICE", 6}, {"CURRENCY", kSilver}, {"LEVEL", 1}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 4},
       {"SPEED", 5}, {"ACCURACY", 5}, {"FLAG 1", BackstabAttack}, {"FLAG EFFECT 1", 5},
       {"DESCRIPTION 1", "Small enough to hide in a sleeve. The handle is someone's shin."},
       {"IN GAME COUNT", 9}},
      {{"NUMBER", 5}, {"NAME", "Leather Jerkin"}, {"TYPE", Armour}, {"WORN ON", worn::Body}, {"WEIGHT", 8},
       {"PRICE", 20}, {"CURRENCY", kSilver}, {"ARMOUR VALUE", 2}, {"DAMAGE REDUCTION", 1},
       {"DESCRIPTION 1", "Stiff boiled leather, patched at the elbows."}, {"IN GAME COUNT", 7}},
      {{"NUMBER", 6}, {"NAME", "Iron Helm"}, {"TYPE", Armour}, {"WORN ON", worn::Head}, {"WEIGHT", 4},
       {"PRICE", 30}, {"CURRENCY", kSilver}, {"ARMOUR VALUE", 2}, {"DAMAGE REDUCTION", 1},
       {"DESCRIPTION 1", "A dented pot of a helm. It rings when struck."}, {"IN GAME COUNT", 3}},
      {{"NUMBER", 7}, {"NAME", "Wolf-pelt Cloak"}, {"TYPE", Armour}, {"WORN ON", worn::Back}, {"WEIGHT", 3},
       {"PRICE", 40}, {"CURRENCY", kSilver}, {"ARMOUR VALUE", 1}, {"WEAR MSG #", 19}, {"FLAG 1", ColdDefense},
       {"FLAG EFFECT 1", 5}, {"DESCRIPTION 1", "The grey pelt of a great wolf, the head worn as a hood."},
       {"IN GAME COUNT", 1}},
      {{"NUMBER", 8}, {"NAME", "Hobnail Boots"}, {"TYPE", Armour}, {"WORN ON", worn::Feet}, {"WEIGHT", 3},
       {"PRICE", 10}, {"CURRENCY", kSilver}, {"ARMOUR VALUE", 1},
       {"DESCRIPTION 1", "They clatter on stone. Thieves hate them."}, {"IN GAME COUNT", 5}},
      {{"NUMBER", 9}, {"NAME", "Tallow Lantern"}, {"TYPE", Light}, {"WORN ON", worn::Offhand}, {"WEIGHT", 2},
       {"PRICE", 8}, {"CURRENCY", kSilver}, {"USES", 200}, {"LIGHT", 10}, {"USE MSG #", 20},
       {"FLAG 1", UserLight}, {"FLAG EFFECT 1", 4},
       {"DESCRIPTION 1", "A tin lantern with a stub of stinking tallow."}, {"IN GAME COUNT", 8}},
      {{"NUMBER", 10}, {"NAME", "Loaf of Black Bread"}, {"TYPE", Food}, {"WEIGHT", 1}, {"PRICE", 1},
       {"CURRENCY", kSilver}, {"USES", 1}, {"USE MSG #", 17}, {"FLAG 1", Hunger}, {"FLAG EFFECT 1", -20},
       {"DESCRIPTION 1", "Dense, dark and a day old."}, {"IN GAME COUNT", 14}},
      {{"NUMBER", 11}, {"NAME", "Skin of Sour Ale"}, {"TYPE", Beverage}, {"WEIGHT", 2}, {"PRICE", 2},
       {"CURRENCY", kSilver}, {"USES", 3}, {"USE MSG #", 18}, {"FLAG 1", Thirst}, {"FLAG EFFECT 1", -15},
       {"DESCRIPTION 1", "A goatskin of the Lantern's worst."}, {"IN GAME COUNT", 11}},
      {{"NUMBER", 12}, {"NAME", "Bone Key"}, {"TYPE", Key}, {"PRICE", 60}, {"CURRENCY", kSilver},
       {"KEY FOR ROOM", 18}, {"DESCRIPTION 1", "A key carved from a finger bone, cold to the touch."},
       {"IN GAME COUNT", 1}},
      {{"NUMBER", 13}, {"NAME", "Scroll of Warding"}, {"TYPE", Scroll}, {"PRICE", 50}, {"CURRENCY", kSilver},
       {"LEVEL", 2}, {"USES", 1}, {"CAST SPELL #", 4}, {"FLAG 1", OneTimeCast}, {"FLAG EFFECT 1", 1},
       {"DESCRIPTION 1", "Brittle vellum, written in ash and spit."},
       {"READ TEXT", "Ash to ash and bone to stone, what walks by night walk on alone."}, {"IN GAME COUNT", 3}},
      {{"NUMBER", 14}, {"NAME", "Silver Ring"}, {"TYPE", Armour}, {"WORN ON", worn::Finger}, {"PRICE", 3},
       {"CURRENCY", kGold}, {"FLAG 1", MagicResistance}, {"FLAG EFFECT 1", 5},
       {"DESCRIPTION 1", "A plain band, tarnished black. The dead dislike silver."}, {"IN GAME COUNT", 2}},
      {{"NUMBER", 15}, {"NAME", "Gravedigger's Spade"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand},
       {"WEIGHT", 5}, {"PRICE", 5}, {"CURRENCY", kSilver}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 5},
       {"CLASS ONLY", 4}, {"FLAG 1", KillDead}, {"FLAG EFFECT 1", 2},
       {"DESCRIPTION 1", "Worn smooth by a lifetime of graves."}, {"IN GAME COUNT", 2}},
      {{"NUMBER", 16}, {"NAME", "Notice Board"}, {"TYPE", Sign}, {"WEIGHT", 500},
       {"DESCRIPTION 1", "Weathered boards, nailed thick with notices."},
       {"READ TEXT", "By order of the reeve: the South Gate shuts at dusk. Wolves on the Mill Road. "
                     "Stay out of the barrows. Reward for the hag, dead or drowned."},
       {"IN GAME COUNT", 1}},
      {{"NUMBER", 17}, {"NAME", "Hag's Cauldron"}, {"TYPE", Other}, {"WEIGHT", 900},
       {"DESCRIPTION 1", "Black iron, big enough to boil a man. It has."}, {"IN GAME COUNT", 1}},
      {{"NUMBER", 18}, {"NAME", "Wolf Fang"}, {"TYPE", Other}, {"PRICE", 3}, {"CURRENCY", kSilver},
       {"DESCRIPTION 1", "A long yellow fang. The reeve pays for these."}, {"IN GAME COUNT", 10}},
      {{"NUMBER", 19}, {"NAME", "Wight's Crown"}, {"TYPE", Armour}, {"WORN ON", worn::Head}, {"WEIGHT", 2},
       {"PRICE", 30}, {"CURRENCY", kGold}, {"LEVEL", 8}, {"ARMOUR VALUE", 3}, {"FLAG 1", Cursed},
       {"FLAG EFFECT 1", 1}, {"FLAG 2", ShadowStealth}, {"FLAG EFFECT 2", 10},
       {"DESCRIPTION 1", "A circlet of green bronze. Whoever wears it dreams of the crypt."},
       {"IN GAME COUNT", 0}},
      {{"NUMBER", 20}, {"NAME", "Bundle of Herbs"}, {"TYPE", Other}, {"PRICE", 4}, {"CURRENCY", kSilver},
       {"USES", 2}, {"CAST SPELL #", 3}, {"CLASS ONLY", 2},
       {"DESCRIPTION 1", "Yarrow, feverfew and something that smells of graves."}, {"IN GAME COUNT", 12}},
      {{"NUMBER", 21}, {"NAME", "Iron Mace"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand}, {"WEIGHT", 8},
       {"PRICE", 35}, {"CURRENCY", kSilver}, {"LEVEL", 2}, {"MIN DAMAGE", 3}, {"MAX DAMAGE", 10}, {"SPEED", 2},
       {"DESCRIPTION 1", "A flanged head on an ash haft. It does not care about armour."},
       {"IN GAME COUNT", 3}},
      {{"NUMBER", 22}, {"NAME", "Dusk Bow"}, {"TYPE", Weapon}, {"WORN ON", worn::MainHand}, {"WEIGHT", 3},
       {"PRICE", 12}, {"CURRENCY", kGold}, {"LEVEL", 4}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 11}, {"SPEED", 4},
       {"ACCURACY", 6}, {"RACE ONLY", 2}, {"FLAG 1", CriticalHit}, {"FLAG EFFECT 1", 5},
       {"DESCRIPTION 1", "Pale wood strung with hair. Only elven hands can draw it."}, {"IN GAME COUNT", 1}},
      {{"NUMBER", 23}, {"NAME", "Witch's Charm"}, {"TYPE", Armour}, {"WORN ON", worn::Neck}, {"PRICE", 45},
       {"CURRENCY", kSilver}, {"BREAK MESSAGE #", 16}, {"FLAG 1", ManaRegeneration}, {"FLAG EFFECT 1", 2},
       {"DESCRIPTION 1", "A knot of hair, twine and a bird's skull on a thong."}, {"IN GAME COUNT", 1}},
      {{"NUMBER", 24}, {"NAME", "Pouch of Coins"}, {"TYPE", Other}, {"WEIGHT", 1}, {"PRICE", 10},
       {"CURRENCY", kSilver}, {"DESCRIPTION 1", "It clinks. Whose it was is no longer a question."},
       {"IN GAME COUNT", 5}},
  };
  // IN GAME COUNT is a stored figure that nothing here derives from what players carry. It is 0
  // for item 19, which still exists as a record and as a drop of monster 5. The READ TEXT of item
  // 16 is two literals that the compiler joins, and the space that ends the first keeps "Road."
  // and "Stay" apart.
  return r;
}

// The words for a cast come from two places. Spells 2 to 5 name a message in CAST MSG #, while 1,
// 2, 7 and 8 carry CAST TEXT in the record, so spell 2 has both. Spell 6 has neither and gives
// only ROOM TEXT. Code that counts on one of these being present would meet a spell without it.
const Records& spells() {
  using namespace ability;
  // Spells 2 and 7 stand apart: they alone have a damage range, a RESIST MESSAGE #, TYPE 1 and
  // TARGET 2. DURATION is given for 1, 4, 5, 6 and 8 and left out for the rest. Spell 8 has LINKED
  // SPELL # 4, and spell 4 has no link of its own, so following the links stops there.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Candlelight"}, {"INCANTATION", "kindle little flame"}, {"LEVEL", 1},
       {"ENERGY COST", 1}, {"MANA COST", 2}, {"TYPE", 3}, {"TARGET", 1}, {"DURATION", 120}, {"FAIL MSG #", 10},
       {"FLAG 1", UserLight}, {"FLAG EFFECT 1", 5}, {"CAST TEXT", "A small flame dances above your palm."},
       {"ROOM TEXT", "A small flame appears in the air."}, {"TIMES CAST", 51}},
      {{"NUMBER", 2}, {"NAME", "Ember Dart"}, {"INCANTATION", "burn and bite"}, {"LEVEL", 2},
       {"ENERGY COST", 2}, {"MANA COST", 4}, {"TYPE", 1}, {"TARGET", 2}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 8},
       {"CAST MSG #", 12}, {"FAIL MSG #", 10}, {"RESIST MESSAGE #", 11}, {"FLAG 1", AlterDamage},
       {"FLAG EFFECT 1", 6}, {"CAST TEXT", "You fling a dart of living ember."}, {"TIMES CAST", 133}},
      {{"NUMBER", 3}, {"NAME", "Mend Flesh"}, {"INCANTATION", "close and knit"}, {"LEVEL", 1},
       {"ENERGY COST", 2}, {"MANA COST", 5}, {"TYPE", 2}, {"TARGET", 1}, {"CLASS ONLY", 2}, {"CAST MSG #", 13},
       {"FAIL MSG #", 10}, {"FLAG 1", Heal}, {"FLAG EFFECT 1", 10}, {"TIMES CAST", 77}},
      {{"NUMBER", 4}, {"NAME", "Ward of Ash"}, {"INCANTATION", "ash be my wall"}, {"LEVEL", 3},
       {"ENERGY COST", 2}, {"MANA COST", 6}, {"TYPE", 3}, {"TARGET", 1}, {"DURATION", 60}, {"CAST MSG #", 14},
       {"FAIL MSG #", 10}, {"FLAG 1", AlterDefense}, {"FLAG EFFECT 1", 5}, {"TIMES CAST", 20}},
      {{"NUMBER", 5}, {"NAME", "Grave Whisper"}, {"INCANTATION", "speak you sleepers"}, {"LEVEL", 4},
       {"ENERGY COST", 3}, {"MANA COST", 8}, {"TYPE", 4}, {"TARGET", 0}, {"DURATION", 30}, {"CLASS ONLY", 4},
       {"CAST MSG #", 15}, {"FAIL MSG #", 10}, {"FLAG 1", SeeHidden}, {"FLAG EFFECT 1", 1},
       {"FLAG 2", DetectMagic}, {"FLAG EFFECT 2", 1}, {"TIMES CAST", 8}},
      {{"NUMBER", 6}, {"NAME", "Mist Step"}, {"INCANTATION", "fog take me"}, {"LEVEL", 3}, {"ENERGY COST", 2},
       {"MANA COST", 6}, {"TYPE", 3}, {"TARGET", 1}, {"DURATION", 20}, {"FAIL MSG #", 10}, {"FLAG 1", Stealth},
       {"FLAG EFFECT 1", 20}, {"FLAG 2", Flee}, {"FLAG EFFECT 2", 1},
       {"ROOM TEXT", "Someone fades into a wisp of fog."}, {"TIMES CAST", 14}},
      {{"NUMBER", 7}, {"NAME", "Rot Touch"}, {"INCANTATION", "wither and weep"}, {"LEVEL", 3},
       {"ENERGY COST", 2}, {"MANA COST", 7}, {"TYPE", 1}, {"TARGET", 2}, {"MIN DAMAGE", 3}, {"MAX DAMAGE", 10},
       {"CLASS ONLY", 2}, {"FAIL MSG #", 10}, {"RESIST MESSAGE #", 11}, {"FLAG 1", Poison}, {"FLAG EFFECT 1", 4},
       {"CAST TEXT", "Your hand blackens as it touches your foe."}, {"TIMES CAST", 39}},
      {{"NUMBER", 8}, {"NAME", "Bone Shield"}, {"INCANTATION", "rise and guard"}, {"LEVEL", 5},
       {"ENERGY COST", 3}, {"MANA COST", 10}, {"TYPE", 3}, {"TARGET", 1}, {"DURATION", 90}, {"CLASS ONLY", 4},
       {"FAIL MSG #", 10}, {"FLAG 1", ProtectiveShield}, {"FLAG EFFECT 1", 8}, {"LINKED SPELL #", 4},
       {"CAST TEXT", "Old bones rattle up from the ground and circle you."}, {"TIMES CAST", 5}},
  };
  // Classes, items, monsters and players refer to these numbers, though spells 1 and 2 are named
  // by no other table. The players' lists agree with CLASS ONLY: player 4, of class 4, has 5 and
  // 8, which are limited to that class, and 4, which has no limit. Monsters have no class, yet 4
  // and 5 list spell 7, which has CLASS ONLY 2.
  return r;
}

// DROP CHANCE 1 belongs to DROPS 1 and DROP CHANCE 2 to DROPS 2, though both drops are written
// before both chances. Monster 5 pairs item 19 with 15 and item 12 with 100; swapping only the
// drops would give the crown the 100. SPELL CHANCE is a single number for the whole list: monster
// 4 has 30 for spells 7 and 6 together.
const Records& monsters() {
  using namespace ability;
  // HOME ROOM and the lairs in rooms() have to agree: each monster's home room lists it, as room
  // 11 lists monster 10 in LAIR MOB 2. Moving a monster means changing both tables. WEAPON names
  // an item, but the monster has a damage range of its own: monster 5 has 3 to 12, while its
  // weapon, item 1, has 2 to 7.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Grey Wolf"}, {"LEVEL", 2}, {"HIT POINTS", 18}, {"EXPERIENCE", 40},
       {"ARMOUR VALUE", 2}, {"ATTACK VALUE", 4}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 5}, {"ALIGNMENT", 1},
       {"AGGRESSION", 3}, {"DROPS 1", 18}, {"DROP CHANCE 1", 50}, {"RESPAWN MINUTES", 10},
       {"DEATH MESSAGE #", 21}, {"ATTACK MSG #", 24}, {"HOME ROOM", 14}, {"FLAG 1", Animal},
       {"FLAG EFFECT 1", 1}, {"DESCRIPTION 1", "Lean and grey, with eyes like wet coins."},
       {"ATTACK TEXT", "The wolf snaps at your legs."}, {"DEATH TEXT", "The wolf falls."}},
      {{"NUMBER", 2}, {"NAME", "Carrion Crow"}, {"LEVEL", 1}, {"HIT POINTS", 6}, {"EXPERIENCE", 10},
       {"ATTACK VALUE", 2}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 2}, {"AGGRESSION", 1}, {"RESPAWN MINUTES", 5},
       {"ATTACK MSG #", 24}, {"HOME ROOM", 5}, {"FLAG 1", Animal}, {"FLAG EFFECT 1", 1},
       {"DESCRIPTION 1", "A ragged black bird that watches you as if you were already dead."}},
      {{"NUMBER", 3}, {"NAME", "Fen Lurker"}, {"LEVEL", 4}, {"HIT POINTS", 35}, {"EXPERIENCE", 120},
       {"ARMOUR VALUE", 3}, {"ATTACK VALUE", 5}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 7}, {"AGGRESSION", 4},
       {"DROPS 1", 24}, {"DROP CHANCE 1", 20}, {"RESPAWN MINUTES", 20}, {"ATTACK MSG #", 24},
       {"HOME ROOM", 11}, {"DESCRIPTION 1", "Something long and slick that waits under the pools."}},
      {{"NUMBER", 4}, {"NAME", "Marsh Hag"}, {"LEVEL", 6}, {"HIT POINTS", 60}, {"EXPERIENCE", 400},
       {"GOLD", 55}, {"ARMOUR VALUE", 2}, {"ATTACK VALUE", 6}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 9},
       {"ALIGNMENT", 9}, {"AGGRESSION", 2}, {"DROPS 1", 23}, {"DROPS 2", 20}, {"DROP CHANCE 1", 100},
       {"DROP CHANCE 2", 60}, {"SPELL CHANCE", 30}, {"SPELL # 1", 7}, {"SPELL # 2", 6}, {"RESPAWN MINUTES", 120},
       {"DEATH MESSAGE #", 23}, {"GREET MSG #", 32}, {"HOME ROOM", 12}, {"FLAG 1", EvilInCombat},
       {"FLAG EFFECT 1", 1}, {"DESCRIPTION 1", "Bent double under a cloak of weed, she smiles with green teeth."},
       {"DESCRIPTION 2", "Her fingers are far too long."},
       {"ATTACK TEXT", "The hag rakes you with her long nails."},
       {"DEATH TEXT", "The hag sinks shrieking into the bog."}},
      {{"NUMBER", 5}, {"NAME", "Barrow Wight"}, {"LEVEL", 8}, {"HIT POINTS", 90}, {"EXPERIENCE", 900},
       {"GOLD", 120}, {"ARMOUR VALUE", 5}, {"ATTACK VALUE", 7}, {"MIN DAMAGE", 3}, {"MAX DAMAGE", 12},
       {"ALIGNMENT", 9}, {"AGGRESSION", 4}, {"WEAPON", 1}, {"DROPS 1", 19}, {"DROPS 2", 12},
       {"DROP CHANCE 1", 15}, {"DROP CHANCE 2", 100}, {"SPELL CHANCE", 20}, {"SPELL # 1", 7},
       {"RESPAWN MINUTES", 240}, {"DEATH MESSAGE #", 22}, {"HOME ROOM", 18}, {"FLAG 1", NonLiving},
       {"FLAG EFFECT 1", 1}, {"DESCRIPTION 1", "A crowned dead king, wrapped in rotten gold."},
       {"ATTACK TEXT", "The wight's cold hand closes on your heart."}},
      {{"NUMBER", 6}, {"NAME", "Bandit Cutthroat"}, {"LEVEL", 3}, {"HIT POINTS", 25}, {"EXPERIENCE", 80},
       {"GOLD", 20}, {"ARMOUR VALUE", 2}, {"ATTACK VALUE", 4}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 6},
       {"ALIGNMENT", 7}, {"AGGRESSION", 3}, {"WEAPON", 4}, {"DROPS 1", 24}, {"DROPS 2", 5},
       {"DROP CHANCE 1", 80}, {"DROP CHANCE 2", 20}, {"RESPAWN MINUTES", 30}, {"GREET MSG #", 25},
       {"HOME ROOM", 9}, {"DESCRIPTION 1", "A scarred man in a stolen coat."}},
      {{"NUMBER", 7}, {"NAME", "Hollow Man"}, {"LEVEL", 5}, {"HIT POINTS", 40}, {"EXPERIENCE", 200},
       {"ARMOUR VALUE", 3}, {"ATTACK VALUE", 5}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 8}, {"ALIGNMENT", 8},
       {"AGGRESSION", 2}, {"RESPAWN MINUTES", 60}, {"HOME ROOM", 16}, {"FLAG 1", NonLiving},
       {"FLAG EFFECT 1", 1}, {"DESCRIPTION 1", "A man of straw and grave-cloth with nothing behind its eyes."}},
      {{"NUMBER", 8}, {"NAME", "Ratling"}, {"LEVEL", 1}, {"HIT POINTS", 8}, {"EXPERIENCE", 12},
       {"ATTACK VALUE", 2}, {"MIN DAMAGE", 1}, {"MAX DAMAGE", 3}, {"AGGRESSION", 1}, {"DROPS 1", 10},
       {"DROP CHANCE 1", 10}, {"RESPAWN MINUTES", 5}, {"ATTACK MSG #", 24}, {"HOME ROOM", 19},
       {"DESCRIPTION 1", "A rat the size of a dog, with a rat's patience."}},
      {{"NUMBER", 9}, {"NAME", "The Wolf Mother"}, {"LEVEL", 9}, {"HIT POINTS", 120}, {"EXPERIENCE", 1200},
       {"ARMOUR VALUE", 4}, {"ATTACK VALUE", 8}, {"MIN DAMAGE", 3}, {"MAX DAMAGE", 14}, {"ALIGNMENT", 5},
       {"AGGRESSION", 4}, {"DROPS 1", 7}, {"DROPS 2", 18}, {"DROP CHANCE 1", 100}, {"DROP CHANCE 2", 100},
       {"RESPAWN MINUTES", 720}, {"DEATH MESSAGE #", 21}, {"ATTACK MSG #", 24}, {"HOME ROOM", 15},
       {"FLAG 1", Animal}, {"FLAG EFFECT 1", 1}, {"FLAG 2", Quickness}, {"FLAG EFFECT 2", 2},
       {"DESCRIPTION 1", "Huge, white-muzzled and old, she has eaten three wardens."},
       {"DEATH TEXT", "The Wolf Mother lies down as if to sleep and does not rise."}},
      {{"NUMBER", 10}, {"NAME", "Bog Corpse"}, {"LEVEL", 4}, {"HIT POINTS", 30}, {"EXPERIENCE", 100},
       {"ARMOUR VALUE", 2}, {"ATTACK VALUE", 4}, {"MIN DAMAGE", 2}, {"MAX DAMAGE", 6}, {"ALIGNMENT", 8},
       {"AGGRESSION", 2}, {"DROPS 1", 14}, {"DROP CHANCE 1", 10}, {"RESPAWN MINUTES", 45}, {"HOME ROOM", 11},
       {"FLAG 1", NonLiving}, {"FLAG EFFECT 1", 1}, {"FLAG 2", Poison}, {"FLAG EFFECT 2", 2},
       {"DESCRIPTION 1", "Leather skin, a rope still round its neck, and it is walking."}},
  };
  // A death can have a numbered message, a text in the record, or both. Monsters 1, 4 and 9 have
  // both, 5 has only the number, and the others have neither. Monsters 1 and 9 share message 21,
  // so its wording must suit either wolf. DROPS is optional too: monsters 2 and 7 have none.
  return r;
}

// The numbers must run 1, 2, 3 and on in order and without a gap. A world test counts the action
// records as it meets them, expects the first two bytes of each to hold that count, and compares
// the total with the size of this table. Deleting an action therefore means renumbering those
// after it, while the general check asks only for rising numbers.
const Records& actions() {
  // VERB takes the place that NAME has in other tables. TO ACTOR is a whole sentence, but TO ROOM
  // and TO TARGET begin with the verb, as in "bows low.", and read properly only with a name in
  // front. TO TARGET does not depend on NEEDS TARGET: action 1 sets that to 0 and still has words
  // for a target, while action 3 sets it to 1.
  static const Records r = {
      {{"NUMBER", 1}, {"VERB", "bow"}, {"NEEDS TARGET", 0}, {"TO ACTOR", "You bow low."},
       {"TO ROOM", "bows low."}, {"TO TARGET", "bows to you."}},
      {{"NUMBER", 2}, {"VERB", "kneel"}, {"TO ACTOR", "You kneel in the ash."}, {"TO ROOM", "kneels in the ash."}},
      {{"NUMBER", 3}, {"VERB", "spit"}, {"NEEDS TARGET", 1}, {"TO ACTOR", "You spit in the mud."},
       {"TO ROOM", "spits in the mud."}, {"TO TARGET", "spits at your feet."}},
      {{"NUMBER", 4}, {"VERB", "pray"}, {"ALIAS", "prayer"}, {"TO ACTOR", "You pray to whatever still listens."},
       {"TO ROOM", "mutters a prayer."}, {"ECHO MSG #", 4}},
      {{"NUMBER", 5}, {"VERB", "growl"}, {"TO ACTOR", "You growl like a cornered dog."},
       {"TO ROOM", "growls."}, {"TO TARGET", "growls at you."}},
      {{"NUMBER", 6}, {"VERB", "shiver"}, {"TO ACTOR", "You shiver. Someone walked over your grave."},
       {"TO ROOM", "shivers."}, {"ECHO MSG #", 31}},
      {{"NUMBER", 7}, {"VERB", "curse"}, {"ALIAS", "swear"}, {"TO ACTOR", "You curse the fen, the fog and the gods."},
       {"TO ROOM", "curses loudly."}, {"TO TARGET", "curses you by name."}},
      {{"NUMBER", 8}, {"VERB", "wave"}, {"TO ACTOR", "You wave."}, {"TO ROOM", "waves."},
       {"TO TARGET", "waves at you."}},
  };
  // ECHO MSG # leads action 4 to message 4 and action 6 to message 31. Rooms 4 and 17 use the same
  // two as entry messages, so a change of wording shows in both uses. ALIAS gives a second word
  // for an action, and only 4 and 7 have one.
  return r;
}

// Players refer to races, classes, rooms, items and spells, and no other table refers to a player
// by number. Their records lie in blocks of their own, apart from the update blocks, and the world
// check resolves their references against the update records. A change to those tables can
// therefore break a player without this table being touched.
const Records& players() {
  using namespace ability;
  // The ITEM # slots hold no amounts, so a second copy takes a second slot: player 1 has item 20
  // in slots 1 and 2. WEAPON and ARMOUR ITEM # are separate and are not repeated in the slots. HIT
  // POINTS does not exceed MAX HIT POINTS, with player 2 at 64 of 64. LAST ON holds eight-digit
  // numbers, far above 65535, so sixteen bits are not enough for it.
  static const Records r = {
      {{"NUMBER", 1}, {"NAME", "Morwen Ashby"}, {"TITLE", "Herb-gatherer"}, {"RACE", 1}, {"CLASS", 2},
       {"LEVEL", 4}, {"EXPERIENCE", 6100}, {"GOLD", 42}, {"BANK", 300}, {"HIT POINTS", 21},
       {"MAX HIT POINTS", 26}, {"ENERGY", 8}, {"MANA", 14}, {"STRENGTH", 9}, {"INTELLECT", 15}, {"WISDOM", 14},
       {"AGILITY", 11}, {"HEALTH", 10}, {"CHARM", 12}, {"ROOM", 7}, {"WEAPON", 4}, {"ARMOUR ITEM #", 5},
       {"ITEM # 1", 20}, {"ITEM # 2", 20}, {"ITEM # 3", 23}, {"SPELL # 1", 3}, {"SPELL # 2", 7},
       {"FLAG 1", Mana}, {"FLAG EFFECT 1", 10}, {"LAST ON", 19980403}, {"CALLS", 88}, {"KILLS", 12},
       {"DESCRIPTION", "A thin woman with soil under her nails and a crow on her shoulder."}},
      {{"NUMBER", 2}, {"NAME", "Gritch"}, {"TITLE", "Hired Blade"}, {"RACE", 5}, {"CLASS", 5}, {"LEVEL", 6},
       {"EXPERIENCE", 11800}, {"GOLD", 7}, {"HIT POINTS", 64}, {"MAX HIT POINTS", 64}, {"ENERGY", 12},
       {"STRENGTH", 18}, {"INTELLECT", 6}, {"WISDOM", 7}, {"AGILITY", 9}, {"HEALTH", 17}, {"CHARM", 5},
       {"ROOM", 2}, {"WEAPON", 21}, {"ARMOUR ITEM #", 6}, {"ITEM # 1", 11}, {"ITEM # 2", 11}, {"ITEM # 3", 18},
       {"FLAG 1", Bash}, {"FLAG EFFECT 1", 10}, {"LAST ON", 19980404}, {"CALLS", 140}, {"KILLS", 57},
       {"DESCRIPTION", "Eight feet of scar tissue and bad temper."}},
      {{"NUMBER", 3}, {"NAME", "Sable"}, {"TITLE", "Pickpocket"}, {"RACE", 2}, {"CLASS", 3}, {"LEVEL", 3},
       {"EXPERIENCE", 2900}, {"GOLD", 260}, {"BANK", 1200}, {"HIT POINTS", 17}, {"MAX HIT POINTS", 19},
       {"ENERGY", 9}, {"STRENGTH", 8}, {"INTELLECT", 13}, {"WISDOM", 10}, {"AGILITY", 17}, {"HEALTH", 9},
       {"CHARM", 14}, {"ROOM", 19}, {"WEAPON", 4}, {"ITEM # 1", 12}, {"ITEM # 2", 14}, {"ITEM # 3", 24},
       {"ITEM # 4", 24}, {"FLAG 1", Picklocks}, {"FLAG EFFECT 1", 15}, {"FLAG 2", Thievery}, {"FLAG EFFECT 2", 10},
       {"LAST ON", 19980402}, {"CALLS", 61}, {"KILLS", 3},
       {"DESCRIPTION", "You never quite see her face, only the glint of a smile."}},
      {{"NUMBER", 4}, {"NAME", "Brother Aldo"}, {"TITLE", "Acolyte of Ash"}, {"RACE", 1}, {"CLASS", 4},
       {"LEVEL", 5}, {"EXPERIENCE", 8000}, {"GOLD", 12}, {"HIT POINTS", 33}, {"MAX HIT POINTS", 35},
       {"ENERGY", 9}, {"MANA", 10}, {"STRENGTH", 12}, {"INTELLECT", 11}, {"WISDOM", 16}, {"AGILITY", 8},
       {"HEALTH", 13}, {"CHARM", 9}, {"ROOM", 4}, {"WEAPON", 15}, {"ARMOUR ITEM #", 5}, {"ITEM # 1", 13},
       {"ITEM # 2", 9}, {"SPELL # 1", 5}, {"SPELL # 2", 8}, {"SPELL # 3", 4}, {"FLAG 1", KillDead},
       {"FLAG EFFECT 1", 5}, {"LAST ON", 19980330}, {"CALLS", 45}, {"KILLS", 21},
       {"DESCRIPTION", "Ash on his brow, a spade on his back and a hymn on his lips."}},
      {{"NUMBER", 5}, {"NAME", "Tobin Underhill"}, {"TITLE", "Pickpocket"}, {"RACE", 4}, {"CLASS", 3},
       {"LEVEL", 2}, {"EXPERIENCE", 1300}, {"GOLD", 31}, {"HIT POINTS", 11}, {"MAX HIT POINTS", 14},
       {"ENERGY", 10}, {"STRENGTH", 7}, {"INTELLECT", 12}, {"WISDOM", 11}, {"AGILITY", 16}, {"HEALTH", 10},
       {"CHARM", 15}, {"ROOM", 2}, {"WEAPON", 4}, {"ITEM # 1", 10}, {"ITEM # 2", 10}, {"ITEM # 3", 11},
       {"FLAG 1", Stealth}, {"FLAG EFFECT 1", 10}, {"LAST ON", 19980404}, {"CALLS", 19}, {"KILLS", 1},
       {"DESCRIPTION", "Round-faced, cheerful, and missing your purse already."}},
      {{"NUMBER", 6}, {"NAME", "Hild Stonebrow"}, {"TITLE", "Trailfinder"}, {"RACE", 3}, {"CLASS", 1},
       {"LEVEL", 7}, {"EXPERIENCE", 15500}, {"GOLD", 95}, {"BANK", 640}, {"HIT POINTS", 58},
       {"MAX HIT POINTS", 60}, {"ENERGY", 11}, {"STRENGTH", 15}, {"INTELLECT", 10}, {"WISDOM", 13},
       {"AGILITY", 12}, {"HEALTH", 16}, {"CHARM", 8}, {"ROOM", 16}, {"WEAPON", 2}, {"ARMOUR ITEM #", 7},
       {"ITEM # 1", 9}, {"ITEM # 2", 18}, {"ITEM # 3", 18}, {"ITEM # 4", 8}, {"FLAG 1", Tracking},
       {"FLAG EFFECT 1", 10}, {"FLAG 2", ResistStone}, {"FLAG EFFECT 2", 20}, {"LAST ON", 19980401},
       {"CALLS", 203}, {"KILLS", 96}, {"DESCRIPTION", "Grey-braided and patient, she has buried more wolves than friends."}},
  };
  // Flags are copies of those of the class or race and do not follow later changes there. Player 3
  // repeats both flags of class 3, player 5 of the same class has only Stealth 10 from race 4, and
  // player 6 takes Tracking 10 from class 1 and ResistStone 20 from race 3. The sample world test
  // asks for at least five players, so no more than one of these six can go.
  return r;
}

// A text is a number and one long string, not a list of fields. The world tests look texts up by
// number, so each number may be used once. They expect each character to be stored with 32 added,
// which turns a line break, 10, into 42 and rules out characters above 223. The builder's tests
// accept 2025 characters and refuse 2026.
const std::vector<Text>& texts() {
  // Neighbouring literals are joined into one string, and a source line ends the text's line only
  // where it has \n. The others end in a space, without which two words would run together. Text 2
  // fills ten source lines but holds a single line break. No text ends with a break.
  static const std::vector<Text> t = {
      {1, "Notice to all who pass through Hollowmere:\n"
          "The South Gate shuts at dusk and does not open for anyone, however they knock.\n"
          "Wolves have been seen on the Mill Road. Travel in company.\n"
          "The barrows are closed by order of the reeve. What is buried there stays buried."},
      {2, "The Legend of the Wolf Mother. "
          "When the first wardens cut the road through the Blackthorn, they killed every wolf they found, "
          "all but one: a she-wolf heavy with young, who crept into a hollow under a fallen oak and was "
          "forgotten. She did not forget. Her cubs grew, and their cubs, and every one of them was taught "
          "the smell of a warden's boots. They say she is white about the muzzle now, and slow, and that "
          "she has outlived three reeves and eaten three wardens. They say that when she dies the wood "
          "will be quiet for a year. Nobody in Hollowmere believes the wood has ever been quiet.\n"
          "Those who go looking for her den follow the thorns north from the deep wood, where the grey "
          "fur clings to the branches. Few come back. Those who do bring a fang to the reeve and never "
          "speak of what else they saw."},
      {3, "Carved above the barrow door, in letters worn almost smooth:\n"
          "HERE SLEEPS ORM THE GREEN-CROWNED, KING OF THE VALE.\n"
          "LET NO HAND LIFT HIS CROWN. LET NO LIGHT WAKE HIM.\n"
          "He was not a good king."},
      {4, "A recipe scratched on a slate in the hag's hut: three toads, one drowned man's finger, "
          "a handful of fen mist caught in a jar at midnight, and the name of someone you hate, spoken "
          "into the pot. Stir widdershins. Do not taste."},
      {5, "The Hymn of Ash, as the sisters sing it:\n"
          "Ash on the altar, ash on the stone,\n"
          "Ash for the living, ash for the bone.\n"
          "Sleep, you that lie here, sleep and stay down,\n"
          "Till the bell rings twice over Hollowmere town."},
      {6, "Turn back."},
  };
  // Text 2 has to stay long, because a world test fails unless one text has more pieces than the
  // screen shows, and the other five are too short for that. Text 6, with ten characters, covers
  // the short end. The sort utility's name of a text is a space and its first 254 characters, so
  // the opening words act as its title and should tell the texts apart.
  return t;
}

}  // namespace world::sample
