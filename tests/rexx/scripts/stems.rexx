/* Stem defaults and copies made by WinRes; prints name=value lines. */
call RxFuncAdd 'QvLoadFuncs', 'qvrexx', 'QvLoadFuncs'
call QvLoadFuncs
h = WinInit('NPIPES', 'local')
say 'open=' || WinOpen(h, 'Stems')
d = WinRes(h, 'DIALOG', 0, 0)
b = WinRes(h, 'button', d, 0)
call show 'dialog', d, 'TYPE STATUS OWNER SUBS DATA PROC X Y W H MENUNAME'
call show 'button', b, 'TYPE STATUS OWNER SUBS DATA PROC X Y W H'
say 'res0subs=' || RES.0.SUBS
bad = WinRes(h, 'SLIDER', d, 0)
say 'bad=' || bad
f = WinRes(h, 'Field', d, 0)
call show 'field', f, 'TYPE STATUS OWNER DATA W H'
c = WinRes(h, 'CHECKBOX', d, 0)
r = WinRes(h, 'radiobutton', d, 0)
say 'checkbox.STATUS=' || RES.c.STATUS
say 'radio.STATUS=' || RES.r.STATUS
m = WinRes(h, 'MENU', d, 0)
say 'menu.DATA=' || RES.m.DATA
l = WinRes(h, 'LISTBOX', d, 0)
call show 'list', l, 'DATA DATA.0'
e = WinRes(h, 'EDITBOX', d, 0)
call show 'edit', e, 'DATA DATA.0'
d2 = WinRes(h, 'DIALOG', d, 0)
call show 'owned', d2, 'OWNER'
say 'dialog.SUBS=' || RES.d.SUBS

/* Copy a dialog with two buttons, after opening the source. */
s = WinRes(h, 'DIALOG', 0, 0)
s1 = WinRes(h, 'BUTTON', s, 0)
s2 = WinRes(h, 'BUTTON', s, 0)
RES.s1.DATA = 'First'
RES.s1.X = 20
RES.s2.STATUS = 'DISABLED'
RES.s.STATUS = 'OPENED'
copy = WinRes(h, 'DIALOG', 0, s)
say 'copy=' || copy s s1 s2
c1 = copy + 1
c2 = copy + 2
call show 'copy', copy, 'STATUS OWNER SUBS'
call show 'copy1', c1, 'TYPE OWNER DATA X STATUS'
call show 'copy2', c2, 'TYPE OWNER STATUS'
say 'res0subs=' || RES.0.SUBS

/* Copy a list: the items stay with the source. */
RES.l.DATA.0 = 2
RES.l.DATA.1 = 'one'
RES.l.DATA.2 = 'two'
RES.l.DATA = ' 2'
lc = WinRes(h, 'LISTBOX', d, l)
call show 'listcopy', lc, 'DATA DATA.0'
call show 'listsource', l, 'DATA.0 DATA.1'

/* A SUBS list that contains its own resource is copied without going round. */
loop = WinRes(h, 'DIALOG', 0, 0)
inner = WinRes(h, 'BUTTON', loop, 0)
RES.loop.SUBS = inner loop
lcopy = WinRes(h, 'DIALOG', 0, loop)
say 'loopcopy=' || lcopy RES.lcopy.SUBS

/* An owner written with a leading blank names another variable. */
o = WinRes(h, 'BUTTON', ' ' || d, 0)
say 'blankowner=' || (wordpos(o, RES.d.SUBS) > 0)
call WinClose h
call WinTerm h
exit 0

show: procedure expose RES.
    parse arg label, n, tails
    do i = 1 to words(tails)
        t = word(tails, i)
        say label || '.' || t || '=' || value('RES.' || n || '.' || t)
    end
    return
