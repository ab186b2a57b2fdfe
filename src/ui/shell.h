#pragma once

// Starts the application: its model, its window, its menu. Returns the event loop's status.
int runApplication(int argc, char *argv[]);
