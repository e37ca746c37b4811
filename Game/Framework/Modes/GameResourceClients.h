// Registering and releasing the resource clients the game's modes own.
#pragma once
#include "feCore/CFResourceHandler.h"

// The client registered for the mode (null: for no mode); the client itself
// when there is no resource handler.
template <class T>
T* RegisterGameClient(T* client, CFMode* mode)
{
    if (!feResourceHandler)
        return client;
    return static_cast<T*>(feResourceHandler->RegisterClient(client, mode, 0));
}

// Gives the client up and forgets it.
template <class T>
void ReleaseGameClient(T*& client)
{
    if (client)
        client->Release();
    client = nullptr;
}
