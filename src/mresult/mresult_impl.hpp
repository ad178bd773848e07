// Private helpers of the multi-result records.
#pragma once

#include <vexocore/mresult.h>

#include "internal/vlibc.hpp"

#include <cstddef>

namespace vlibc::mresult {

// A new record's block: the header and room for 17 codes.
inline constexpr int kFirstSize = 80;
// The bytes Init reserves for the header when it sizes the codes.
inline constexpr unsigned kInitHeader = 16;

} // namespace vlibc::mresult

// The logged check that every function makes on its record first.
#define VLIBC_MRESULT_FAILS(p) VLIBC_ARG_FAILS(nullptr != (p), "((void *)0) != pMResult")
