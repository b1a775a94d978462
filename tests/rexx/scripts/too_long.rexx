/* Messages whose payload a TCP/IP or APPC receiver would skip (argument: the peer's
   TCP/IP port, or "appc"; none for the named pipe). */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
parse arg port
if port = '' then h = WinInit('NPIPES', 'LOCAL')
else if port = 'appc' then h = WinInit('APPCLU', 'NETA.WKS1')
else h = WinInit('TCP/IP', '127.0.0.1', port)
say 'longtitle=' || WinOpen(h, copies('t', 32769))
say 'check=' || WinCheck(h)
say 'open=' || WinOpen(h, copies('T', 32768))
d = WinRes(h, 'DIALOG', 0, 0)
f = WinRes(h, 'FIELD', d, 0)
RES.f.DATA = copies('f', 32768)
say 'field=' || WinData(h, f)
RES.f.DATA = copies('g', 32767)
say 'fits=' || WinData(h, f)
l = WinRes(h, 'LISTBOX', d, 0)
RES.l.DATA.0 = 3
RES.l.DATA.1 = 'one'
RES.l.DATA.2 = copies('l', 40000)
RES.l.DATA.3 = 'three'
say 'list=' || WinData(h, l)
say 'msgbox=' || WinMsgBx(h, copies('m', 32766), 'OK')
RES.f.DATA = copies('d', 40000)
say 'dialog=' || WinDlg(h, d, 'OPEN') RES.d.STATUS
RES.d.MENUNAME = copies('n', 40000)
say 'add=' || WinDlg(h, d, 'ADD')
say 'edit=' || WinEdit(h, copies('e', 40000))
say 'close=' || (WinClose(h) = h)
say 'term=' || WinTerm(h)
exit 0
