/*
 * Supplies the base state: it keeps the CRC of its name, its hooks do nothing, and both
 * state-request answers are 1 unless overridden.
 */
#include "Framework/States/CState.h"

#include "bKernel/bString.h"

CState::CState(const char* name) : m_word(0), m_nameCRC(0), m_spareInt(0)
{
    InitialiseState(name);
    // Runs CState's own Init, because a derived override is not reached during base construction.
    Init();
}

CState::~CState() = default;

void CState::InitialiseState(const char* name) { m_nameCRC = bkStringLwrCRC(name, 0); }

void CState::Init() {}

void CState::EnterState(void*, void*) {}

void CState::DrawSpecial(void*) {}

void CState::DrawSpecialAlpha(void*) {}

int CState::CurrentStateRespondToStateRequest(CState*, void*) { return 1; }

int CState::NewStateRespondToStateRequest(CState*, void*) { return 1; }

void CState::HandleMessage(char*) {}

void CState::DebugRender() {}

int CState::GetCStateSetCharacterType() { return 0; }
