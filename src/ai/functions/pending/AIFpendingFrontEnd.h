#pragma once
// Front-end services the AI functions call that the PC front end has no
// body for yet. Each one logs "<name>: not built yet" once, records its call
// (AI_PendingSoundCalls' list holds every recorded call) and answers as if
// the front end had nothing to report.

/// 1 when the front end's save result word was set (then cleared); not built yet: 0.
int PCMenu_PollSaveResult(bool allowMessages);
/// 1 when the front end's load result word was set (then cleared); not built yet: 0.
int PCMenu_PollLoadResult();
