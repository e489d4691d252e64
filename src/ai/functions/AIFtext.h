#pragma once
// Text references and strings in the scripts: the string argument of every
// library function, which may be a string or a text reference.

/// Takes the top value: a string gives its characters; any other value is
/// read as a text reference (key -1: ""; a bank not loaded, without strings
/// or an index beyond it: null).
const char* AI_TakeString();
