// The components' own texts, in one place: the single-instance guard's error message and its
// refusal of a second guard, and the lines it leaves on standard error when it runs without the
// claim. The window takes the guard's message from here as its stored value.
#pragma once

// The guard's ErrorMessage as it is constructed, and the window's stored value of it.
inline constexpr const char* kAlreadyRunningMessage = "すでに起動されています";
// A second guard in one program.
inline constexpr const char* kOnlyOneGuardMessage = "Only single component allowed";

// What a copy that runs without the claim says on its standard error, one line each: no claim could
// be made at all, or the name's holder does not answer.
inline constexpr const char* kNoClaimLine =
    "pictovert: 多重起動を見張る印を置けません。このｳｨﾝﾄﾞｳはほかのｳｨﾝﾄﾞｳと関わりなく動きます。";
inline constexpr const char* kHolderUnreachableLine =
    "pictovert: 起動中のPictovertから応答がありません。このｳｨﾝﾄﾞｳはほかのｳｨﾝﾄﾞｳと関わりなく動きます。";
