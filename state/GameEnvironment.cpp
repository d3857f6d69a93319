/*
 * Defines the one shared record, starting with no scene, in foreground.
 */
#include "state/GameEnvironment.h"

GameEnvironment gEnv;
