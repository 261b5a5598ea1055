// The generated layer-shell header, made fit for C++: it names a parameter `namespace`.
#pragma once

// NOLINTBEGIN: a keyword renamed around a generated header
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace
// NOLINTEND
