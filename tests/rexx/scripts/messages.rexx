/* Messages sent by WinOpen, WinDlg, WinData, WinEnab, WinDisa and WinWait, with results. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
h = WinInit('NPIPES', 'LOCAL')
say 'open=' || WinOpen(h, 'Title')
d = WinRes(h, 'DIALOG', 0, 0)
b1 = WinRes(h, 'BUTTON', d, 0)
b2 = WinRes(h, 'BUTTON', d, 0)
RES.b2.DATA = ''
say 'dlg=' || WinDlg(h, d, 'open')
say 'status=' || RES.d.STATUS
say 'again=' || WinDlg(h, d, 'OPEN')
say 'button=' || WinDlg(h, b1, 'OPEN')
RES.d.STATUS = 'CLOSED'
say 'action=' || WinDlg(h, d, 'SHOW')
say 'add=' || WinDlg(h, d, 'add')
say 'drop=' || WinDlg(h, d, 'DROP')
owned = WinRes(h, 'DIALOG', d, 0)
say 'owned=' || WinDlg(h, owned, 'OPEN')

l = WinRes(h, 'LISTBOX', d, 0)
RES.l.DATA.0 = 3
RES.l.DATA.1 = 'a'; RES.l.DATA.2 = 'b'; RES.l.DATA.3 = 'c'
RES.l.DATA = ' 2'
say 'list3=' || WinData(h, l)
RES.l.DATA.0 = 1
say 'list1=' || WinData(h, l)
e = WinRes(h, 'EDITBOX', d, 0)
RES.e.DATA.0 = 2
RES.e.DATA.1 = 'line one'; RES.e.DATA.2 = 'line two'
say 'edit=' || WinData(h, e)
f = WinRes(h, 'FIELD', d, 0)
RES.f.DATA = ''
say 'field=' || WinData(h, f)
c = WinRes(h, 'CHECKBOX', d, 0)
say 'check=' || WinData(h, c)
RES.f.TYPE = 'field'
RES.f.DATA = 'abc'
say 'lower=' || WinData(h, f)
say 'enab=' || WinEnab(h, c) RES.c.STATUS
say 'disa=' || WinDisa(h, b1) RES.b1.STATUS
say 'enabfield=' || WinEnab(h, f)
say 'disafield=' || WinDisa(h, f)
say 'waiton=' || WinWait(h, 'On')
say 'waitoff=' || WinWait(h, 'oN')

/* Two more connections: the MINIMIZE option and an empty title. */
h2 = WinInit('NPIPES', 'LOCAL')
say 'open2=' || WinOpen(h2, 'Tiny', 'minimize')
h3 = WinInit('NPIPES', 'LOCAL')
say 'open3=' || WinOpen(h3, '', 'maximize')
do i = 1 to 3
    hh = word(h h2 h3, i)
    call WinClose hh
    call WinTerm hh
end
exit 0
