// The hint panel the in-game screens share (the pause screen's panel 36,
// which the options screen borrows during play): the bits of its hint icons
// 202, 201 and 203, the title and the message, and their widget numbers.
#pragma once
#include <cstdint>

constexpr uint32_t FRONTENDHINT_202 = 1u << 31;
constexpr uint32_t FRONTENDHINT_201 = 1u << 29;
constexpr uint32_t FRONTENDHINT_203 = 1u << 30;
constexpr uint32_t FRONTENDHINT_TITLE = 1u << 26;
constexpr uint32_t FRONTENDHINT_MESSAGE = 1u << 25;

constexpr int FRONTENDHINT_TITLEWIDGET = 206;
constexpr int FRONTENDHINT_MESSAGEWIDGET = 207;
// Where the title and the message stand among a screen's seven hint widgets.
constexpr int FRONTENDHINT_TITLESLOT = 5;
constexpr int FRONTENDHINT_MESSAGESLOT = 6;
