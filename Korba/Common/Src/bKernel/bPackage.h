// Package files and their name tables.
#pragma once
#include "Platform/plOS.h"

extern OSMutex bFilenameTableMutex;
// Deletes the name tables of a package id; 0 deletes them all.
void bkDeleteFilenameTable(int packageId);
