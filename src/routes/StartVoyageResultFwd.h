#pragma once
// Until the chart engine headers define it.
enum StartVoyageResult : int;
