// The audio stream handler: stream packages and the streams played from them.
#pragma once

class CFStreamHandler {
public:
    void fInitialise();
    void fUpdate();
    void LoadStreamPackage(const char* name);
};

extern CFStreamHandler* feStreamHandler;
