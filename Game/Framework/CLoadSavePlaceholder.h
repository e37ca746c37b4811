// Placeholder until the checkpoint blob is built: the root game mode's checkpoint store.
#pragma once

class CLoadSave {};
