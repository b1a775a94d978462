/* How a connection ends: a peer that hangs up during a message box, a peer that sends
   MSG_CLOSE, and the client's own WinClose. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Broken'
say 'msgbox=' || WinMsgBx(h, 'Still there?', 'OK')
say 'event=' || WinEvent(h)
say 'again=' || WinEvent(h)
say 'check=' || WinCheck(h)
say 'close=' || WinClose(h)
say 'term=' || WinTerm(h)

h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Closed by peer'
d = WinRes(h, 'DIALOG', 0, 0)
call WinDlg h, d, 'OPEN'
say 'event=' || WinEvent(h)
say 'again=' || WinEvent(h)
say 'msgbox=' || WinMsgBx(h, 'Anyone?', 'OK')
say 'closed=' || (WinClose(h) = h)
say 'second=' || WinClose(h)
say 'term=' || WinTerm(h)

h = WinInit('NPIPES', 'LOCAL')
say 'checkfresh=' || WinCheck(h)
call WinOpen h, 'Closed by client'
say 'reopen=' || WinOpen(h, 'Twice')
say 'closed=' || (WinClose(h) = h)
say 'event=' || WinEvent(h)
say 'check=' || WinCheck(h)
say 'term=' || WinTerm(h)

/* WinTerm on an open connection, and a connection the program never ends. */
h = WinInit('NPIPES', 'LOCAL')
call WinOpen h, 'Released open'
say 'term=' || WinTerm(h)
h = WinInit('NPIPES', 'LOCAL')
say 'open=' || WinOpen(h, 'Never closed')
exit 0
