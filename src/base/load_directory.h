#pragma once

constexpr int LoadPathSize = 500;

// General key GetCurDirAtLoad: the folder current at load serves every later file.
extern bool GetCurDirAtLoad;

// The folder that was current at load (only with GetCurDirAtLoad), and the buffer in which
// the paths of the settings file, the override folders and the scripts are composed.
extern char LoadDirectory[LoadPathSize];
extern char PathBuffer[LoadPathSize];

// Stores the current folder in LoadDirectory when GetCurDirAtLoad is set.
void RememberLoadDirectory();

// The path by which a file named name is opened: "LoadDirectory\name" in PathBuffer when
// GetCurDirAtLoad is set, else name itself. NULL when the path does not fit, so that a cut
// path is never opened.
const char* LoadDirPath(const char* name);
