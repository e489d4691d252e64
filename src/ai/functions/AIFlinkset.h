#pragma once
// C implementations of the link-set functions that compiled scripts call.
// A link set (network) is a directed graph of game objects: each member
// keeps its outgoing links for the set in its extended data. Walks are
// iterative and use the network walk's visited set.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct WOR_tdst_Network;

/// The object's first link set; null when it has none.
WOR_tdst_Network* AI_EvalFunc_NETGetFirstLinkSet_C(OBJ_tdst_GameObject* object);
/// The network's root object; null for no network.
OBJ_tdst_GameObject* AI_EvalFunc_NETGetRoot_C(const WOR_tdst_Network* network);
/// The next object after from by criterion (0 first link, 1 random, 2 least
/// weight, 3/4/5 best along the object's sight / the root's sight / the
/// object's speed among links sharing a bit with value (0: all), 6 link
/// number value); the root for a null from; null otherwise.
OBJ_tdst_GameObject* AI_EvalFunc_NETChooseNextObject_C(OBJ_tdst_GameObject* object, WOR_tdst_Network* network,
                                                       OBJ_tdst_GameObject* from, int32_t criterion, int32_t value);
/// Links of the object in the network (0 without either).
int32_t AI_EvalFunc_NETGetLinkCount_C(OBJ_tdst_GameObject* object, const WOR_tdst_Network* network);
/// The flag word of the link from -> to: the bits of mask take value's
/// (nothing without that link); the getter answers 0 without it.
void AI_EvalFunc_NETSetLinkFlags_C(const WOR_tdst_Network* network, OBJ_tdst_GameObject* from,
                                   OBJ_tdst_GameObject* to, int32_t value, int32_t mask);
int32_t AI_EvalFunc_NETGetLinkFlags_C(const WOR_tdst_Network* network, OBJ_tdst_GameObject* from,
                                      OBJ_tdst_GameObject* to);
/// Every object reachable from start (the root when null), each once, depth
/// first, written into out up to capacity; answers how many were written.
int32_t NET_CollectObjects(WOR_tdst_Network* network, OBJ_tdst_GameObject* start, OBJ_tdst_GameObject** out,
                           int32_t capacity);
/// The reachable object nearest to the object that passes the mask test
/// (leftOut, when given, excluded); null when none.
OBJ_tdst_GameObject* AI_EvalFunc_NETGetNearestObject_C(OBJ_tdst_GameObject* object, WOR_tdst_Network* network,
                                                       int32_t required, int32_t forbidden, int32_t selector,
                                                       OBJ_tdst_GameObject* leftOut = nullptr);
/// The cheapest path from start to target over links the object may use
/// (flags 0, or sharing a bit with its design word), written target first
/// into out up to capacity; answers its length, 0 when there is none (out
/// unchanged).
int32_t AI_EvalFunc_NETFindPath_C(OBJ_tdst_GameObject* object, WOR_tdst_Network* network, OBJ_tdst_GameObject** out,
                                  int32_t capacity, OBJ_tdst_GameObject* start, OBJ_tdst_GameObject* target);
/// The object before the link of x that targets x itself; the root for a null x.
OBJ_tdst_GameObject* AI_EvalFunc_NETGetPreviousObject_C(WOR_tdst_Network* network, OBJ_tdst_GameObject* x);
