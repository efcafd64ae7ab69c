#pragma once
// The chart engine's activation outcome (sdk/StartVoyageResult.h), declared for headers that
// only pass it on.
enum StartVoyageResult : int;
