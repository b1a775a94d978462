/* One APPC connection at a time: a second one is refused while the first is open, and
   takes the session over once the first is closed (argument: "appc"). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
first = WinInit('APPCLU', 'NETA.WKS1')
second = WinInit('APPCLU', 'NETA.WKS1')
say 'first=' || WinOpen(first, 'First')
say 'second=' || WinOpen(second, 'Second')
say 'twice=' || WinOpen(first, 'Twice')
say 'check=' || WinCheck(first) WinCheck(second)
say 'msgbox=' || WinMsgBx(first, 'Still mine?', 'YESNO')
/* qvconn does not answer this close; the second connection does not wait for it. */
say 'close=' || (WinClose(first) = first)
say 'second=' || WinOpen(second, 'Second')
say 'event=' || WinEvent(first)
say 'check=' || WinCheck(first) WinCheck(second)
say 'msgbox=' || WinMsgBx(second, 'Yours?', 'YESNO')
say 'close=' || (WinClose(second) = second)
say 'term=' || WinTerm(first) WinTerm(second)
exit 0
