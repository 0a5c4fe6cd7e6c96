#include "session/refresh_session.h"

#include <gtest/gtest.h>
