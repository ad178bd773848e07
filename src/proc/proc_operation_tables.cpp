/*
 * Two constant tables decide which operations may run together. An operation id indexes grgIDMap,
 * whose group number indexes grgBOPack; registration then tests the masks of each running
 * operation's group against the new one's group bit. Row order is therefore part of the data.
 */
#include <vexocore/proc.h>

const OpIDMap grgIDMap[40] = {
    {"none", 0},     {"hostname", 1}, {"network", 1},     {"datetime", 2},     {"language", 2},
    {"notify", 2},   {"codepage", 2}, {"account", 2},     {"group", 2},        {"quota", 2},
    {"home", 2},     {"share", 2},    {"right", 2},       {"nfs", 2},          {"defopt", 2},
    {"windows", 4},  {"syncpdc", 5},  {"unix", 6},        {"apple", 7},        {"novell", 8},
    {"http", 9},     {"ftp", 9},      {"telnet", 9},      {"volume", 10},      {"snmp", 11},
    {"s2s", 12},     {"ups", 2},      {"led", 2},         {"diskcache", 2},    {"snapshot", 13},
    {"backup", 14},  {"restore", 15}, {"tapebackup", 14}, {"taperestore", 15}, {"init", 16},
    {"default", 17}, {"patch", 17},   {"update", 17},     {"iron", 17},        {nullptr, 0},
};

// Rows 1 to 16 start with 1 << row, such as 0x2000 for snapshot's group 13. Row 0 is all zero, so
// group 0 neither blocks nor is blocked. Row 17 starts with 31 set bits, so it meets every nonzero
// mask.
const OpBOPack grgBOPack[18] = {
    {0x0, 0x0, 0x0},
    {0x2, 0xDBF2, 0x10000},
    {0x4, 0xC004, 0x10000},
    {0x8, 0xE478, 0x10000},
    {0x10, 0xE03A, 0x10000},
    {0x20, 0xE47A, 0x10000},
    {0x40, 0xC06A, 0x10000},
    {0x80, 0xC082, 0x10000},
    {0x100, 0xC102, 0x10000},
    {0x200, 0xC202, 0x10000},
    {0x400, 0xE428, 0x10000},
    {0x800, 0xC802, 0x10000},
    {0x1000, 0x1F002, 0x0},
    {0x2000, 0x1F438, 0x0},
    {0x4000, 0xE000, 0x7FFF1FFF},
    {0x8000, 0x7FFEFFFF, 0x10000},
    {0x10000, 0x7FFFFFFF, 0x0},
    {0x7FFFFFFF, 0x7FFFFFFF, 0x0},
};
