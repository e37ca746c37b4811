// A confirm screen and a load/save screen that only count their starts and
// stops, put in place of the front end's own: the test answers the question
// and ends the save for them.
#pragma once
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CComponent_LoadSave.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "bKernel/heap/bHeap.h"

struct RecordingConfirm : CComponent_Confirm {
    void Start() override { starts++; }
    void Stop() override { stops++; }
    void Update() override {}
    int starts = 0, stops = 0;
};

struct RecordingLoadSave : CComponent_LoadSave {
    void Start() override { starts++; }
    void Stop() override { stops++; }
    void Update() override {}
    int starts = 0, stops = 0;
};

struct RecordingScreens {
    // Both screens made and put in the manager's records.
    void Install(CFrontEnd_Manager* manager)
    {
        frontEnd = manager;
        confirmScreen = new ("File", 0, BALLOC_GAME) RecordingConfirm;
        loadSaveScreen = new ("File", 0, BALLOC_GAME) RecordingLoadSave;
        frontEnd->m_records[FRONTEND_CONFIRM].component = confirmScreen;
        frontEnd->m_records[FRONTEND_LOADSAVE].component = loadSaveScreen;
    }
    // The records emptied and the screens deleted.
    void Remove()
    {
        if (frontEnd) {
            frontEnd->m_records[FRONTEND_CONFIRM] = {};
            frontEnd->m_records[FRONTEND_LOADSAVE] = {};
        }
        delete confirmScreen;
        delete loadSaveScreen;
        confirmScreen = nullptr;
        loadSaveScreen = nullptr;
    }
    // The confirm screen stops with the answer (1 yes, 2 no).
    void Answer(int response)
    {
        frontEnd->m_records[FRONTEND_CONFIRM].active = 0;
        confirmScreen->m_response = response;
    }
    // The load/save screen stops with the card's result.
    void SaveEnds(int result)
    {
        frontEnd->m_records[FRONTEND_LOADSAVE].active = 0;
        loadSaveScreen->m_result = result;
    }

    CFrontEnd_Manager* frontEnd = nullptr;
    RecordingConfirm* confirmScreen = nullptr;
    RecordingLoadSave* loadSaveScreen = nullptr;
};
