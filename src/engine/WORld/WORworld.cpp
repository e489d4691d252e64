#include "engine/WORld/WORworld.h"

WOR_tdst_World* WOR_gpst_SuperWorld;
WOR_tdst_World* WOR_gpst_CurrentWorld;
uint32_t WOR_gul_TextBankKey = 0xFFFFFFFFu;
