// Placeholder: replaced by the search reports.
#include "shell/report.h"
ReportLine report_lines[10];
void send_pv() {}
void send_currmove() {}
void send_info() {}
void send_hashfull() {}
void send_best_move() {}
int value_to_mate(int) { return 0; }
